// OpenJPEG over bytes in memory: the encoder, oracle and peer of the JPEG 2000 tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct opj_cparameters;

namespace k7z::test {

struct PeerImage {
  int x0 = 0;  // where the picture starts on the reference grid
  int y0 = 0;
  int width = 0;
  int height = 0;
  int precision = 12;
  bool isSigned = false;
  std::vector<std::vector<int32_t>> components;
};

// Both throw std::runtime_error if OpenJPEG refuses.
PeerImage decodeWithOpenJpeg(std::span<const uint8_t> codestream, int discard = 0, int threads = 1);
// `configure` starts from the defaults: one lossless layer and no colour transform.
std::vector<uint8_t> encodeWithOpenJpeg(const PeerImage& image, const std::function<void(opj_cparameters&)>& configure);

// The decode alone, for timing: the samples are not copied out.
void runOpenJpeg(std::span<const uint8_t> codestream, int discard, int threads);

}  // namespace k7z::test
