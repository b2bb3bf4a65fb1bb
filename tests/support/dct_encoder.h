// Encodes pictures for the 16x16 DCT codec (kind 3).
#pragma once

#include "support/clip/coded_picture.h"

namespace k7z::test {

struct DctOptions {
  int version = 2;  // of the stream: 1 or 2
  int scale = 1;    // 1..224. The codec's samples have 12 bits, and are off by about 0.3 x scale (root mean square).
};

// For clipOfMosaic.
FrameEncoder dctEncoder(const DctOptions& options = {});

// A picture after transform and quantisation, for tests that choose every number in the stream.
struct QuantisedDct {
  using SubBlock = std::array<int32_t, 256>;  // in row order

  struct Block {
    int headerSize = 11;  // 9 in version 1; 11, 14 or 18 in version 2
    // As the header stores them: one for all (sizes 9 and 11), one a plane (14) or one a sub-block (18).
    std::vector<uint8_t> scales{1};
    uint8_t matrixFlags = 0b1100;  // bit p: plane p uses matrix B. Version 1 cannot say otherwise.
    // [plane][sub-block]. Magnitudes, and the differences of DC values, are at most 65535.
    std::array<std::array<SubBlock, 8>, 4> coefficients{};
  };

  int width = 0;  // of a plane
  int height = 0;
  int version = 2;
  std::array<std::array<uint8_t, 256>, 2> matrices{};
  std::vector<Block> blocks{};  // 128 x 16 each, in raster order
};

// Throws if a segment outgrows its 16-bit length.
CodedPicture dctPicture(const QuantisedDct& quantised);

}  // namespace k7z::test
