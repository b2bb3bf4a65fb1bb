/*
 * Runs the inverse transform on as many sub-blocks at once as a vector has 32-bit lanes, up to
 * eight. Highway compiles the part before HWY_ONCE again for each instruction set, and
 * transformSegment() calls the best one for the processor it runs on. For each group of lanes a
 * row pass dequantises and transforms, the largest coefficient is checked, and only then does the
 * column pass store samples.
 */
#include "codecs/dct/dct_transform_simd.h"

#include <limits>

#undef HWY_TARGET_INCLUDE
// The path by which foreach_target.h includes this file again, so it must change if the file
// moves.
#define HWY_TARGET_INCLUDE "codecs/dct/dct_transform_simd.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace k7z::dct::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using Tag = hn::CappedTag<int32_t, kSubBlocksPerBlock>;
using Vector = hn::Vec<Tag>;

// Up to here no sum of the row pass overflows 32 bits; 12-bit samples give at most 32768. The column pass may wrap,
// since the bits of its sums that make a sample's low 16 lie below bit 32.
constexpr uint32_t kLargestCoefficient =
    (std::numeric_limits<int32_t>::max() - kPassRounding<0>) / (kSubBlockSide * basis(0, 1));

// The first Count outputs from the frequencies that are multiples of Stride. The rounded basis keeps the symmetries of
// the cosines, so splitting into even and odd frequencies gives the very sums of the plain matrix product.
template <int Reduction, size_t Count, size_t Stride>
HWY_INLINE void butterfly(const Vector* in, Vector* out) {
  const Tag d;
  constexpr auto& kBasis = kGroupBasis<Reduction>;
  if constexpr (Count == 1) {
    // Frequency 0 adds the same to every output, so the rounding term joins it here, once, and
    // reaches all outputs through the even halves.
    out[0] = hn::Add(hn::Mul(in[0], hn::Set(d, kBasis[0][0])), hn::Set(d, kPassRounding<Reduction>));
  } else {
    Vector even[Count / 2];
    butterfly<Reduction, Count / 2, 2 * Stride>(in, even);
    HWY_UNROLL(8)
    for (size_t n = 0; n < Count / 2; ++n) {
      Vector odd = hn::Zero(d);
      HWY_UNROLL(8)
      for (size_t k = Stride; k < Count * Stride; k += 2 * Stride)
        odd = hn::Add(odd, hn::Mul(in[k], hn::Set(d, kBasis[n][k])));
      out[n] = hn::Add(even[n], odd);
      // Odd frequencies change sign between mirrored outputs and even ones do not, so outputs 0
      // and 15 share one set of products.
      out[Count - 1 - n] = hn::Sub(even[n], odd);
    }
  }
}

template <int Reduction>
HWY_INLINE bool transformLanes(const int32_t* coefficients, const QuantisationMatrix& matrix, Vector scales,
                               int32_t* samples) {
  constexpr size_t kCount = kSubBlockSide >> Reduction;
  constexpr int kShift = kBasisBits + Reduction;
  const Tag d;
  const hn::RebindToUnsigned<Tag> du;
  Vector line[kCount];
  Vector sums[kCount];
  Vector columns[kCount][kCount];

  auto largest = hn::Zero(du);
  for (size_t u = 0; u < kCount; ++u) {
    HWY_UNROLL(16)
    for (size_t v = 0; v < kCount; ++v) {
      const Vector step = hn::Mul(scales, hn::Set(d, matrix[u * kSubBlockSide + v]));
      const Vector factor = hn::IfThenElse(hn::Eq(step, hn::Zero(d)), hn::Set(d, kUnquantisedFactor), step);
      // Load needs an aligned address, as does Store below, so both arrays must be aligned to a
      // vector.
      line[v] = hn::Mul(hn::Load(d, coefficients + kZigzagIndex[u][v] * kSubBlocksPerBlock), factor);
      // Compared unsigned, since Abs leaves the smallest 32-bit number negative; as unsigned it is
      // 2^31 and exceeds the limit.
      largest = hn::Max(largest, hn::BitCast(du, hn::Abs(line[v])));
    }
    butterfly<Reduction, kCount, 1>(line, sums);
    // Kept transposed, so that each column lies in one array for the next pass.
    HWY_UNROLL(16)
    for (size_t b = 0; b < kCount; ++b) columns[b][u] = hn::ShiftRight<kShift>(sums[b]);
  }
  // One lane over the limit turns down the whole group, before any of its samples are stored.
  if (hn::GetLane(hn::MaxOfLanes(du, largest)) > kLargestCoefficient) return false;

  for (size_t b = 0; b < kCount; ++b) {
    butterfly<Reduction, kCount, 1>(columns[b], sums);
    HWY_UNROLL(16)
    for (size_t a = 0; a < kCount; ++a)
      hn::Store(hn::ShiftRight<kShift>(sums[a]), d,
                samples + ((a * kSubBlockSide + b) << Reduction) * kSubBlocksPerBlock);
  }
  return true;
}

bool transformAtReduction(int reduction, const SegmentValues& coefficients, const QuantisationMatrix& matrix,
                          const DctSegment& segment, SegmentValues& samples) {
  const Tag d;
  // With four lanes this takes two rounds, from sub-blocks 0 and 4.
  for (size_t k = 0; k < kSubBlocksPerBlock; k += hn::Lanes(d)) {
    const Vector scales = hn::PromoteTo(d, hn::LoadU(hn::Rebind<uint8_t, Tag>(), &segment.scales[k]));
    const int32_t* in = &coefficients[k];
    const bool done = reduction == 0   ? transformLanes<0>(in, matrix, scales, &samples[k])
                      : reduction == 1 ? transformLanes<1>(in, matrix, scales, &samples[k])
                      : reduction == 2 ? transformLanes<2>(in, matrix, scales, &samples[k])
                                       : transformLanes<3>(in, matrix, scales, &samples[k]);
    // Earlier rounds may already have stored their samples, so on false the caller must redo every
    // sub-block it needs.
    if (!done) return false;
  }
  return true;
}

}  // namespace
}  // namespace k7z::dct::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z::dct {

HWY_EXPORT(transformAtReduction);

bool transformSegment(int reduction, const SegmentValues& coefficients, const QuantisationMatrix& matrix,
                      const DctSegment& segment, SegmentValues& samples) {
  return HWY_DYNAMIC_DISPATCH(transformAtReduction)(reduction, coefficients, matrix, segment, samples);
}

}  // namespace k7z::dct
#endif
