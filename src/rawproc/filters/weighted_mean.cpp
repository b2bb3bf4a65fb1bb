/*
 * Computes a weighted mean of several sample rows, one vector of outputs at a time, in a build
 * chosen for the CPU at run time.
 */
#include "rawproc/filters/weighted_mean.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/filters/weighted_mean.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Needs at least one tap, as the first is the reference. Its distance is 0, so the sum skips it,
// but its weight still counts in the total. Samples 100 and 104 with weights 1 and 3 give 100 + 12
// / 4 = 103, which is then scaled.
void weightedMeanRow(std::span<const Tap> taps, float scale, uint16_t* out, size_t count) {
  float total = 0;
  for (const Tap& tap : taps) total += tap.weight;
  for (size_t x = 0; x < count; x += kLanes) {
    // Summing distances from one sample keeps rounding from truncating a flat area to one code less.
    const Ints reference = loadSamples(taps[0].samples + x);
    Floats sum = hn::Zero(kFloats);
    for (const Tap& tap : taps.subspan(1))
      sum = hn::MulAdd(toFloats(loadSamples(tap.samples + x) - reference), splat(tap.weight), sum);
    const Floats mean = hn::MulAdd(sum, splat(1 / total), toFloats(reference));
    storeSamples(toInts(clampTo(mean * splat(scale), 65535.0f)), out + x, count - x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(weightedMeanRow);

void weightedMeanRow(std::span<const Tap> taps, float scale, uint16_t* out, size_t count) {
  HWY_DYNAMIC_DISPATCH(weightedMeanRow)(taps, scale, out, count);
}

}  // namespace k7z
#endif
