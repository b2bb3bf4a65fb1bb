// Encodes pictures for the wavelet codec (kind 2).
#pragma once

#include "support/clip/coded_picture.h"

namespace k7z::test {

struct WaveletOptions {
  int levels = 5;     // at most; fewer if the picture is too small for them
  int scaleMode = 1;  // 0..2
  double step = 4;    // of the finest bands, in 16-bit codes: samples are off by about 0.4 steps (root mean square)
};

// For clipOfMosaic.
FrameEncoder waveletEncoder(const WaveletOptions& options = {});

// A picture after transform and quantisation, for tests that choose every number in the stream.
struct QuantisedWavelet {
  int width = 0;  // of a plane
  int height = 0;
  int levels = 0;  // 0..7
  int scaleMode = 1;
  int stepCode = 0;
  std::array<uint16_t, 22> quantisers{};
  // The codec's own planes, each transformed in place: a level's high-pass samples lie at the odd columns or rows of
  // its grid, whose even ones are the next coarser grid. Magnitudes are at most 65535.
  std::array<std::vector<int32_t>, 4> planes{};

  bool longCodes = false;  // codes of 1 to 16 bits whatever the data, in place of the shortest
  int slack = 0;           // unused bytes at the end of each segment
};

// Throws if a segment outgrows its 13-bit length.
CodedPicture waveletPicture(const QuantisedWavelet& quantised);

}  // namespace k7z::test
