// From a segment's coefficients to its samples, at full size or as the means of groups of 2, 4 or 8 each way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/dct/dct_coefficients.h"

namespace k7z::dct {

// One sub-block in row order: dequantised coefficients before a kernel, samples after it.
using SubBlock = std::array<std::array<int32_t, kSubBlockSide>, kSubBlockSide>;

// A reduced kernel uses the frequencies below 16 >> horizontal and 16 >> vertical.
struct Reductions {
  int horizontal;
  int vertical;
};

// The inverse transform for one reduction r. It leaves the value of group (a, b) at row 2^r a and column 2^r b.
struct DctKernel {
  int reduction;
  void (*portable)(SubBlock&, Reductions);
  bool vectorised = true;  // Whether the SIMD form, which gives the same results, is used where it can be.
};

// The kernel that serves each reduction at the host's level: level 1 uses no SIMD, and level 3 takes reduced
// pictures from the full transform, one sample in 2^r.
std::array<DctKernel, kMaxReduction + 1> selectDctKernels();

// How many of each sub-block's coefficients, in zigzag order, the kernel reads for this block.
size_t coefficientsUsed(const DctKernel& kernel, const DctBlock& block);

// Only the low 16 bits of a sample are meaningful.
void dequantiseAndTransform(const DctKernel& kernel, const DctFrameHeader& header, const DctBlock& block, size_t plane,
                            const SegmentValues& coefficients, SegmentValues& samples);

}  // namespace k7z::dct
