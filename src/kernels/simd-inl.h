// Vector types and helpers shared by the row functions of kernels/ and rawproc/. Include it after <hwy/highway.h>; it
// is compiled once for each SIMD target.
#if defined(K7Z_KERNELS_SIMD_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_KERNELS_SIMD_INL_H
#undef K7Z_KERNELS_SIMD_INL_H
#else
#define K7Z_KERNELS_SIMD_INL_H
#endif

#include <hwy/highway.h>

#include "color/math/matrix.h"
#include "image/output_job.h"
#include "kernels/rows.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using FloatTag = hn::ScalableTag<float>;
using IntTag = hn::RebindToSigned<FloatTag>;
using SampleTag = hn::Rebind<uint16_t, FloatTag>;
using Floats = hn::Vec<FloatTag>;
using Ints = hn::Vec<IntTag>;

inline constexpr FloatTag kFloats;
inline constexpr IntTag kInts;
inline constexpr size_t kLanes = hn::MaxLanes(kFloats);
static_assert(2 * kLanes <= kRowSlack);

HWY_INLINE Floats splat(float value) { return hn::Set(kFloats, value); }
HWY_INLINE Ints splatInt(int32_t value) { return hn::Set(kInts, value); }
HWY_INLINE Floats loadFloats(const float* from) { return hn::LoadU(kFloats, from); }
HWY_INLINE void storeFloats(Floats values, float* to) { hn::StoreU(values, kFloats, to); }
HWY_INLINE Ints loadInts(const int32_t* from) { return hn::LoadU(kInts, from); }
HWY_INLINE void storeInts(Ints values, int32_t* to) { hn::StoreU(values, kInts, to); }
HWY_INLINE Floats toFloats(Ints values) { return hn::ConvertTo(kFloats, values); }

// Towards zero. The values must be numbers that fit: see clampTo.
HWY_INLINE Ints toInts(Floats values) { return hn::ConvertTo(kInts, values); }

HWY_INLINE Ints loadSamples(const uint16_t* from) { return hn::PromoteTo(kInts, hn::LoadU(SampleTag(), from)); }

// Saturates to 0..65535.
HWY_INLINE void storeSamples(Ints values, uint16_t* to) {
  hn::StoreU(hn::DemoteTo(SampleTag(), values), SampleTag(), to);
}

// The same for the first `count` lanes only, or for all if there are no more than that.
HWY_INLINE void storeSamples(Ints values, uint16_t* to, size_t count) {
  if (HWY_LIKELY(count >= kLanes)) return storeSamples(values, to);
  uint16_t lanes[kLanes];
  storeSamples(values, lanes);
  for (size_t i = 0; i < count; ++i) to[i] = lanes[i];
}

// Interleaves two vectors of values in 0..65535.
HWY_INLINE void storeSamplePairs(Ints even, Ints odd, uint16_t* to) {
  const hn::Repartition<uint16_t, IntTag> d;
  hn::StoreU(hn::BitCast(d, hn::Or(even, hn::ShiftLeft<16>(odd))), d, to);
}

// Limits to 0..top; NaN gives 0 on every target.
HWY_INLINE Floats clampTo(Floats values, float top) {
  return hn::IfThenElseZero(values > hn::Zero(kFloats), hn::Min(values, splat(top)));
}

// Both limits are included, and are below 2^31.
HWY_INLINE hn::Mask<IntTag> liesWithin(Ints values, uint32_t low, uint32_t high) {
  const Ints least = splatInt(static_cast<int32_t>(low)), most = splatInt(static_cast<int32_t>(high));
  return hn::Not(hn::Or(hn::Lt(values, least), hn::Gt(values, most)));
}

// The nearest 16-bit code, halves rounded up.
HWY_INLINE Ints roundToSample(Floats values) { return toInts(clampTo(values, 65535.0f) + splat(0.5f)); }

template <typename V, typename... More>
HWY_INLINE V minOf(V a, V b, More... more) {
  if constexpr (sizeof...(more) == 0) {
    return hn::Min(a, b);
  } else {
    return minOf(more..., hn::Min(a, b));
  }
}

template <typename V, typename... More>
HWY_INLINE V maxOf(V a, V b, More... more) {
  if constexpr (sizeof...(more) == 0) {
    return hn::Max(a, b);
  } else {
    return maxOf(more..., hn::Max(a, b));
  }
}

// One row of a matrix, applied to a pixel.
HWY_INLINE Floats weightedSum(const Vec3& weights, Floats r, Floats g, Floats b, float offset = 0) {
  const Floats sum = hn::MulAdd(splat(weights[0]), r, splat(offset));
  return hn::MulAdd(splat(weights[2]), b, hn::MulAdd(splat(weights[1]), g, sum));
}

HWY_INLINE Floats medianOf(Floats a, Floats b, Floats c) { return hn::Max(hn::Min(a, b), hn::Min(hn::Max(a, b), c)); }

// Undoes the square law of 16-bit samples, by arithmetic in place of a table of 65536 floats. Each value is the exact
// quotient rounded once to single precision, as the table would hold it, on every target.
class Linearizer {
 public:
  HWY_INLINE explicit Linearizer(SampleEncoding encoding)
      : linear_(encoding == SampleEncoding::kLinear), byPowerOfTwo_(encoding == SampleEncoding::kSquareLaw65536) {}

  HWY_INLINE Floats operator()(Ints samples) const {
    const Floats v = toFloats(samples);
    if (linear_) return v;
    // The square is rounded once, and the division by 65536 is exact.
    if (byPowerOfTwo_) return v * v * splat(1.0f / 65536);
#if HWY_NATIVE_FMA
    // square / 65535 = square / 65536 + square / (65535 * 65536). The first term is exact inside the fused step. The
    // second, v * (v * 2^-32 (1 + 2^-16)), is rounded twice, which tips no code that lies nearly halfway between two
    // floats; rounding the square first tipped three. A test holds every code to the table on every target.
    return hn::MulAdd(v, v * splat(1.0f / 65536), v * (v * splat(0x1.0001p-32f)));
#else
    return hn::Combine(kFloats, overOdd(hn::UpperHalf(HalfIntTag(), samples)), overOdd(hn::LowerHalf(samples)));
#endif
  }

 private:
  using HalfIntTag = hn::Half<IntTag>;

  // Without a fused step, in double precision: there the square is exact, and its product with the rounded reciprocal
  // of 65535 lies within 2^-52 of the quotient, which is more than 2^-41 of its size from any midpoint of two floats.
  static HWY_INLINE hn::Vec<hn::Half<FloatTag>> overOdd(hn::Vec<HalfIntTag> samples) {
    const hn::Rebind<double, HalfIntTag> doubles;
    const auto v = hn::PromoteTo(doubles, samples);
    return hn::DemoteTo(hn::Half<FloatTag>(), v * v * hn::Set(doubles, 1.0 / 65535));
  }

  bool linear_;
  bool byPowerOfTwo_;
};

// Calls transform(r, g, b) on references to each vector of the row's pixels.
template <typename Transform>
HWY_INLINE void transformPixels(RgbRow& row, const Transform& transform) {
  const size_t count = row.span.count;
  for (size_t x = 0; x < count; x += kLanes) {
    Floats r = loadFloats(row[0] + x), g = loadFloats(row[1] + x), b = loadFloats(row[2] + x);
    transform(r, g, b);
    storeFloats(r, row[0] + x);
    storeFloats(g, row[1] + x);
    storeFloats(b, row[2] + x);
  }
}

}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
