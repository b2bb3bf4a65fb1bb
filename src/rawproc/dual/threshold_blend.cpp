/*
 * Mixes two exposures by a share that each pixel computes from its own channels, with no regard to
 * neighbours. The constructor turns the clipping point into two code limits, and readTile passes
 * them with each row to the vector kernel. The share is the same for all three channels, so a
 * pixel moves straight from one exposure's colour to the other's.
 */
#include "rawproc/dual/threshold_blend.h"

#include <cmath>

#include "color/math/transfer_functions.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/dual/threshold_blend.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// A second exposure that would darken a pixel by this many codes is not used at all.
constexpr float kMostDarkening = 4096;

void blendByThreshold(const SampleRow& first, const SampleRow& second, float low, float high,
                      RowBuffer<uint16_t>& out) {
  const Floats one = splat(1.0f);
  const size_t count = first.span.count;
  for (size_t x = 0; x < count; x += kLanes) {
    Floats a[3], b[3];
    for (size_t c = 0; c < 3; ++c) {
      a[c] = toFloats(loadSamples(first.channels[c] + x));
      b[c] = toFloats(loadSamples(second.channels[c] + x));
    }
    const Floats level = minOf(a[0], a[1], a[2]);
    // The darkest channel drives the ramp, so one bright channel alone does not bring in the
    // second exposure. Equal limits would divide by 0 and make a hard step instead.
    const Floats ramp = high > low ? clampTo((level - splat(low)) / splat(high - low), 1)
                                   : hn::IfThenElseZero(level >= splat(high), one);
    const Floats darkening = ramp * (level - minOf(b[0], b[1], b[2]));
    // With limits of 50000 and 54000, a level of 52000 gives a ramp of 0.5. If the second
    // exposure's darkest channel is 4096 lower, the darkening is 2048 and the share falls to 0.25.
    const Floats share = ramp * (one - clampTo(darkening * splat(1 / kMostDarkening), 1));
    for (size_t c = 0; c < 3; ++c) storeSamples(toInts(hn::MulAdd(share, b[c] - a[c], a[c])), out[c] + x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(blendByThreshold);

constexpr float kThresholdStops = 0.5f;

// Half a stop is a factor of 2^-0.5, about 0.71, in linear light but no fixed distance in codes,
// so `low_` is found by decoding, scaling and encoding again.
ThresholdBlend::ThresholdBlend(const RgbPlanes& first, const RgbPlanes& second, float clipCode)
    : ImageSource(sizeOf(first[0])),
      first_(first),
      second_(second),
      low_(65535 * qlog10Encode(qlog10Decode(clipCode) * std::exp2(-kThresholdStops))),
      high_(65535 * clipCode) {}

void ThresholdBlend::readTile(const Tile& tile, RowReceiver receive) const {
  RowBuffer<uint16_t> out{};
  for (size_t y = tile.top; y < tile.bottom; ++y) {
    const RowSpan span = {tile.left, y, tile.width()};
    HWY_DYNAMIC_DISPATCH(blendByThreshold)(rowOf(first_, span), rowOf(second_, span), low_, high_, out);
    receive({span, out.from(0)});
  }
}

}  // namespace k7z
#endif
