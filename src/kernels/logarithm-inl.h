// Logarithm and power for vectors, accurate to a few units in the last place. They skip the special cases (zero,
// subnormals, infinities) that make the general-purpose ones slow; compiled once for each SIMD target.
#if defined(K7Z_KERNELS_LOGARITHM_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_KERNELS_LOGARITHM_INL_H
#undef K7Z_KERNELS_LOGARITHM_INL_H
#else
#define K7Z_KERNELS_LOGARITHM_INL_H
#endif

#include <numbers>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {

// c0 + c1 x + c2 x^2 + ...
template <typename... More>
HWY_INLINE Floats polynomial(Floats x, double c0, More... more) {
  if constexpr (sizeof...(more) == 0) {
    return splat(static_cast<float>(c0));
  } else {
    return hn::MulAdd(polynomial(x, more...), x, splat(static_cast<float>(c0)));
  }
}

// For positive x; any other input gives a number of no meaning.
HWY_INLINE Floats binaryLog(Floats x) {
  // x = m 2^e with m between the roots of 1/2 and 2, and ln m = 2 artanh((m - 1) / (m + 1)).
  constexpr int32_t kRootOfHalfBits = 0x3F3504F3;
  const Ints bits = hn::BitCast(kInts, x);
  const Ints exponent = hn::ShiftRight<23>(bits - splatInt(kRootOfHalfBits));
  const Floats m = hn::BitCast(kFloats, bits - hn::ShiftLeft<23>(exponent));
  const Floats s = (m - splat(1.0f)) / (m + splat(1.0f));
  constexpr double k = 2 * std::numbers::log2e;
  return hn::MulAdd(s, polynomial(s * s, k, k / 3, k / 5, k / 7), toFloats(exponent));
}

// 2^x, with x limited to -100..100 so that what follows meets neither subnormals nor infinities. NaN counts as -100.
HWY_INLINE Floats binaryExp(Floats x) {
  const Floats limited = hn::IfThenElse(x > splat(-100.0f), hn::Min(x, splat(100.0f)), splat(-100.0f));
  const Floats whole = hn::Round(limited);
  const Floats t = (limited - whole) * splat(std::numbers::ln2_v<float>);
  const Floats rest = polynomial(t, 1.0, 1.0, 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720);
  return hn::BitCast(kFloats, hn::BitCast(kInts, rest) + hn::ShiftLeft<23>(toInts(whole)));
}

}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
