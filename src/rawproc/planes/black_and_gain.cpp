/*
 * Scales the samples of one Bayer colour about the black level, a vector at a time. Highway
 * compiles the first half once for each target, and the wrapper at the end picks the best one at
 * run time.
 */
#include "rawproc/planes/black_and_gain.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/planes/black_and_gain.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

void applyBlackAndGain(const BlackAndGain& levels, SiteColor color, const uint16_t* samples, size_t count, float* out) {
  const Linearizer linearize(levels.encoding);
  const Floats black = splat(levels.black), gain = splat(levels.gains[color]);
  for (size_t x = 0; x < count; x += kLanes) {
    // The black level itself stays put: with black 1000 and gain 2, 1500 becomes 2000.
    const Floats scaled = (linearize(loadSamples(samples + x)) - black) * gain + black;
    // Adding a half before truncating rounds to the nearest whole number.
    storeFloats(hn::Trunc(clampTo(scaled + splat(0.5f), 65535.0f)), out + x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(applyBlackAndGain);

void applyBlackAndGain(const BlackAndGain& levels, SiteColor color, const uint16_t* samples, size_t count, float* out) {
  HWY_DYNAMIC_DISPATCH(applyBlackAndGain)(levels, color, samples, count, out);
}

}  // namespace k7z
#endif
