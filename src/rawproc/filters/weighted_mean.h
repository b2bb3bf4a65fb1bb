// The row function behind the filters with fixed kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace k7z {

struct Tap {
  const uint16_t* samples;  // The one under this tap for the first output, and then those for the next ones.
  float weight;
};

// out = scale * (sum of weight * sample) / (sum of the weights), truncated and limited to 0..65535. Equal samples give
// exactly their value. Reads whole vectors, and writes `count` samples.
void weightedMeanRow(std::span<const Tap> taps, float scale, uint16_t* out, size_t count);

}  // namespace k7z
