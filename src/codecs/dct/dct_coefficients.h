// How the numbers of one segment are held, and the constants of the transform.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "codecs/dct/dct_stream.h"

namespace k7z::dct {

// The eight sub-blocks of a segment, interleaved: element 8 i + k belongs to sub-block k. For coefficients i is the
// zigzag index, so that this is the order in which they are coded; for samples it is 16 x row + column. Either way a
// vector holds the same position of neighbouring sub-blocks, and the transform needs no shuffles.
struct alignas(64) SegmentValues : std::array<int32_t, kSubBlockSize * kSubBlocksPerBlock> {};

// kZigzagIndex[u][v] for vertical frequency u and horizontal frequency v.
inline constexpr auto kZigzagIndex = [] {
  std::array<std::array<uint8_t, kSubBlockSide>, kSubBlockSide> index{};
  int next = 0;
  for (int diagonal = 0; diagonal < 2 * kSubBlockSide - 1; ++diagonal) {
    for (int step = std::max(0, diagonal - (kSubBlockSide - 1)); step <= std::min(diagonal, kSubBlockSide - 1);
         ++step) {
      const int u = diagonal % 2 != 0 ? step : diagonal - step;
      index[u][diagonal - u] = static_cast<uint8_t>(next++);
    }
  }
  return index;
}();

constexpr int kMaxReduction = 3;
constexpr int kBasisBits = 13;

// The orthonormal 16-point DCT basis times 2^13, rounded.
constexpr int32_t basis(int sample, int frequency) {
  constexpr int32_t kCosines[] = {2896, 2882, 2841, 2772, 2676, 2554, 2408, 2239, 2048,
                                  1837, 1609, 1365, 1108, 841,  565,  284,  0};  // Of 0 .. 16 pi / 32.
  if (frequency == 0) return 2048;
  const int turn = (2 * sample + 1) * frequency % 64;
  const int angle = std::min(turn, 64 - turn);
  return angle <= 16 ? kCosines[angle] : -kCosines[32 - angle];
}

// kGroupBasis<r>[group][frequency]: the basis summed over each group of 2^r neighbouring samples.
template <int Reduction>
inline constexpr auto kGroupBasis = [] {
  std::array<std::array<int32_t, kSubBlockSide>, (kSubBlockSide >> Reduction)> sums{};
  for (int sample = 0; sample < kSubBlockSide; ++sample)
    for (int frequency = 0; frequency < kSubBlockSide; ++frequency)
      sums[sample >> Reduction][frequency] += basis(sample, frequency);
  return sums;
}();

// The full transform rounds after each pass; the reduced ones truncate.
template <int Reduction>
constexpr int32_t kPassRounding = Reduction == 0 ? 1 << (kBasisBits - 1) : 0;

// What a coefficient is multiplied by where the matrix holds 0.
constexpr int32_t kUnquantisedFactor = 2;

}  // namespace k7z::dct
