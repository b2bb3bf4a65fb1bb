// The 16-bit PGM files in which the committed vectors state their samples.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace k7z::test {

struct Pgm {
  int width = 0;
  int height = 0;  // Of all planes together, where a file stacks several.
  unsigned largestCode = 0;
  std::vector<uint16_t> samples;
};

// A file under tests/data/. Throws std::runtime_error unless it holds as many samples as its header says.
Pgm readPgm(std::string_view name);

}  // namespace k7z::test
