/*
 * Turns one plane of one block from quantised coefficients into samples. The SIMD form is tried
 * first on the whole segment. The portable kernel then does each sub-block inside the picture if
 * that form was not used or gave up, and otherwise only those that the picture's edge cuts in a
 * reduced picture. Both write to the same places of the interleaved array, so the later result
 * simply replaces the earlier.
 */
#include "codecs/dct/dct_transform.h"

#include "codecs/dct/dct_transform_simd.h"
#include "runtime/feature_flags.h"

namespace k7z::dct {
namespace {

constexpr int kHostLevelPortable = 1;
constexpr int kHostLevelFullTransform = 3;

// A pass keeps the low 32 bits of its results, which are all that the low 16 bits of a sample depend on.
template <int Reduction>
void idct16(SubBlock& values, Reductions reductions) {
  constexpr auto& kBasis = kGroupBasis<Reduction>;
  const size_t columns = kSubBlockSide >> reductions.horizontal;
  const size_t rows = kSubBlockSide >> reductions.vertical;
  const auto pass = [&](size_t group, size_t count, auto input) {
    // Summed in 64 bits, since the shift brings bits from above the 32nd down into the result.
    int64_t sum = kPassRounding<Reduction>;
    for (size_t frequency = 0; frequency < count; ++frequency)
      sum += int64_t{input(frequency)} * kBasis[group][frequency];
    return static_cast<int32_t>(sum >> (kBasisBits + Reduction));
  };

  // The column pass reads only from here, so it may overwrite the input.
  SubBlock halfway;
  for (size_t u = 0; u < rows; ++u)
    for (size_t b = 0; b < kBasis.size(); ++b) halfway[u][b] = pass(b, columns, [&](size_t v) { return values[u][v]; });
  for (size_t a = 0; a < kBasis.size(); ++a)
    for (size_t b = 0; b < kBasis.size(); ++b)
      values[a << Reduction][b << Reduction] = pass(a, rows, [&](size_t u) { return halfway[u][b]; });
}

constexpr DctKernel idct16Full{0, idct16<0>};
constexpr DctKernel idct16Half{1, idct16<1>};
constexpr DctKernel idct16Quarter{2, idct16<2>};
constexpr DctKernel idct16Eighth{3, idct16<3>};

// Across the picture's edge a sub-block keeps all its frequencies.
Reductions reductionsOf(const DctKernel& kernel, const DctBlock& block, size_t subBlock) {
  // In a block 100 wide, sub-block 6 covers columns 96 to 111 and is cut: 112 > 100.
  const bool cutAtRight = (subBlock + 1) * kSubBlockSide > block.width;
  return {cutAtRight ? 0 : kernel.reduction, block.height < kBlockHeight ? 0 : kernel.reduction};
}

size_t lastSubBlock(const DctBlock& block) { return (block.width - 1u) / kSubBlockSide; }

void transformSubBlock(const DctKernel& kernel, Reductions reductions, const QuantisationMatrix& matrix, uint32_t scale,
                       const int32_t* coefficients, int32_t* samples) {
  SubBlock values;
  for (int u = 0; u < kSubBlockSide >> reductions.vertical; ++u) {
    for (int v = 0; v < kSubBlockSide >> reductions.horizontal; ++v) {
      const uint32_t quantiser = matrix[u * kSubBlockSide + v];
      const auto coefficient = static_cast<uint32_t>(coefficients[kZigzagIndex[u][v] * kSubBlocksPerBlock]);
      // Unsigned, so that huge coefficients wrap instead of overflowing. Where the matrix holds 0,
      // the fixed factor replaces the scale too.
      values[u][v] = static_cast<int32_t>(coefficient * (quantiser != 0 ? quantiser * scale : kUnquantisedFactor));
    }
  }
  kernel.portable(values, reductions);
  // With reduction 2 only rows and columns 0, 4, 8 and 12 are written; other samples keep their
  // old contents.
  const int step = 1 << kernel.reduction;
  for (int y = 0; y < kSubBlockSide; y += step)
    for (int x = 0; x < kSubBlockSide; x += step) samples[(y * kSubBlockSide + x) * kSubBlocksPerBlock] = values[y][x];
}

}  // namespace

std::array<DctKernel, kMaxReduction + 1> selectDctKernels() {
  std::array kernels{idct16Full, idct16Half, idct16Quarter, idct16Eighth};
  const int level = getFeatureFlag(FLAG_HOST_LEVEL);
  // The full kernel carries reduction 0, so it writes every position, and a caller that steps by
  // its own reduction r picks one in 2^r.
  if (level == kHostLevelFullTransform) kernels.fill(idct16Full);
  if (level == kHostLevelPortable)
    for (DctKernel& kernel : kernels) kernel.vectorised = false;
  return kernels;
}

size_t coefficientsUsed(const DctKernel& kernel, const DctBlock& block) {
  // Only the last sub-block can be cut at the right, so its reductions are the smallest in the
  // block.
  const Reductions least = reductionsOf(kernel, block, lastSubBlock(block));
  // The far corner of the used rectangle has the highest zigzag index in it. For 8 x 8 that is
  // 112, so 113 coefficients must be decoded.
  return kZigzagIndex[(kSubBlockSide >> least.vertical) - 1][(kSubBlockSide >> least.horizontal) - 1] + size_t{1};
}

void dequantiseAndTransform(const DctKernel& kernel, const DctFrameHeader& header, const DctBlock& block, size_t plane,
                            const SegmentValues& coefficients, SegmentValues& samples) {
  const DctSegment& segment = block.segments[plane];
  const QuantisationMatrix& matrix = header.matrices[segment.matrix];
  const bool vectorised =
      kernel.vectorised && transformSegment(kernel.reduction, coefficients, matrix, segment, samples);
  for (size_t k = 0; k <= lastSubBlock(block); ++k) {
    const Reductions reductions = reductionsOf(kernel, block, k);
    if (!vectorised || reductions.horizontal != kernel.reduction || reductions.vertical != kernel.reduction)
      transformSubBlock(kernel, reductions, matrix, segment.scales[k], &coefficients[k], &samples[k]);
  }
}

}  // namespace k7z::dct
