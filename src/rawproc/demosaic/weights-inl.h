// The weighting of four neighbours, shared by the demosaic's passes. Compiled once for each SIMD target.
#if defined(K7Z_RAWPROC_DEMOSAIC_WEIGHTS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_RAWPROC_DEMOSAIC_WEIGHTS_INL_H
#undef K7Z_RAWPROC_DEMOSAIC_WEIGHTS_INL_H
#else
#define K7Z_RAWPROC_DEMOSAIC_WEIGHTS_INL_H
#endif

#include "kernels/simd-inl.h"
#include "rawproc/demosaic/site_rows.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {

// One value from each of four neighbours.
struct Four {
  Floats a, b, c, d;
};

HWY_INLINE Floats sum(const Four& v) { return (v.a + v.b) + (v.c + v.d); }
HWY_INLINE Four times(const Four& u, const Four& v) { return {u.a * v.a, u.b * v.b, u.c * v.c, u.d * v.d}; }

HWY_INLINE Floats dot(const Four& u, const Four& v) {
  return hn::MulAdd(u.a, v.a, u.b * v.b) + hn::MulAdd(u.c, v.c, u.d * v.d);
}

// Weights in proportion to 1 / (activity + epsilon), without dividing: each is the product of the other three
// divisors. Activities stay below 2^24, so the products lie between 10^-12 and 10^23.
HWY_INLINE Four calmness(const Four& activity) {
  const Floats epsilon = splat(demosaic::kEpsilon);
  const Floats a = activity.a + epsilon, b = activity.b + epsilon, c = activity.c + epsilon, d = activity.d + epsilon;
  const Floats ab = a * b, cd = c * d;
  return {b * cd, a * cd, d * ab, c * ab};
}

HWY_INLINE Four normalized(const Four& weights) {
  const Floats scale = splat(1.0f) / sum(weights);
  return times(weights, {scale, scale, scale, scale});
}

}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
