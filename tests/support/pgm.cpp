/*
 * Reads the header as text, then big-endian 16-bit samples.
 */
#include "support/pgm.h"

#include <sstream>
#include <stdexcept>

#include "support/test_data.h"

namespace k7z::test {

Pgm readPgm(std::string_view name) {
  std::istringstream in(readFileText(testDataPath(name)));
  Pgm pgm;
  std::string magic;
  (in >> magic >> pgm.width >> pgm.height >> pgm.largestCode).get();
  // The get() above has taken the one byte that separates header and samples, which would
  // otherwise shift every pair.
  for (int high; (high = in.get()) != EOF;) pgm.samples.push_back(static_cast<uint16_t>(high << 8 | in.get()));
  if (magic != "P5" || pgm.samples.size() != size_t(pgm.width) * size_t(pgm.height))
    throw std::runtime_error("not a 16-bit PGM: " + std::string(name));
  return pgm;
}

}  // namespace k7z::test
