#include "rawproc/dual/motion_mask.h"

#include <algorithm>
#include <atomic>

#include "rawproc/dual/gaussian_blur.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/dual/motion_mask.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

constexpr float kBrightnessGap = 1310.7f;  // 2% of the range of codes.
constexpr float kLeastEdge = 0.01f;
constexpr float kLeastMotion = 0.1f;

HWY_INLINE Floats brightnessAt(const SampleRow& row, size_t x) {
  return toFloats(
      maxOf(loadSamples(row.channels[0] + x), loadSamples(row.channels[1] + x), loadSamples(row.channels[2] + x)));
}

HWY_INLINE auto hasBrightnessGap(const SampleRow& first, const SampleRow& second, size_t x) {
  return brightnessAt(first, x) - splat(kBrightnessGap) > brightnessAt(second, x);
}

// False if markMotion would give 0 throughout, whatever the blurred weights are.
bool mayHaveMotion(const SampleRow& first, const SampleRow& second, const float* weights) {
  const size_t count = first.span.count;
  for (size_t x = 0; x < count; x += kLanes) {
    const auto lit = hn::And(loadFloats(weights + x) > splat(kLeastEdge), hn::FirstN(kFloats, count - x));
    if (!hn::AllFalse(kFloats, lit) && !hn::AllFalse(kFloats, hn::And(lit, hasBrightnessGap(first, second, x))))
      return true;
  }
  return false;
}

// `mask` comes in as the blurred weights, which differ from the sharp ones near the edge of a highlight.
void markMotion(const SampleRow& first, const SampleRow& second, const float* weights, float* mask) {
  const size_t count = first.span.count;
  for (size_t x = 0; x < count; x += kLanes) {
    const Floats weight = loadFloats(weights + x);
    const Floats edge = splat(3.0f) * (weight * hn::Abs(loadFloats(mask + x) - weight) - splat(kLeastEdge));
    storeFloats(hn::IfThenElseZero(hasBrightnessGap(first, second, x), clampTo(edge, 1)), mask + x);
  }
}

// Makes every value 0 or 1. True if any is 1.
bool keepClearMotion(float* mask, size_t count) {
  bool any = false;
  for (size_t x = 0; x < count; x += kLanes) {
    const auto clear = hn::And(loadFloats(mask + x) >= splat(kLeastMotion), hn::FirstN(kFloats, count - x));
    any |= !hn::AllFalse(kFloats, clear);
    storeFloats(hn::IfThenElseZero(clear, splat(1.0f)), mask + x);
  }
  return any;
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(mayHaveMotion);
HWY_EXPORT(markMotion);
HWY_EXPORT(keepClearMotion);

namespace {

// Works on every tile, and tells whether the work answered true for any.
bool anyTile(ImageSize size, FunctionRef<bool(const Tile&)> work) {
  std::atomic<bool> any = false;
  const bool finished = forEachTile(size, [&](const Tile& tile) {
    if (work(tile)) any = true;
  });
  if (!finished) throw std::bad_alloc();  // Scratch memory is all that a tile can lack.
  return any;
}

// Answers false if it is certain that the strip is all 0. Only the others get the wide blur, which is dear.
bool markStrip(const RgbPlanes& first, const RgbPlanes& second, Plane<const float> blendMap,
               const GaussianBlurJob& surroundings, const Tile& strip, Plane<float> mask) {
  bool moving = false;
  for (RowSpan span = {strip.left, strip.top, strip.width()}; span.y < strip.bottom && !moving; ++span.y) {
    const float* const weights = blendMap.row(span.y) + span.x;
    moving = HWY_DYNAMIC_DISPATCH(mayHaveMotion)(rowOf(first, span), rowOf(second, span), weights);
  }
  if (moving) surroundings.blurTile(blendMap, strip, mask);
  for (RowSpan span = {strip.left, strip.top, strip.width()}; span.y < strip.bottom; ++span.y) {
    const float* const weights = blendMap.row(span.y) + span.x;
    float* const out = mask.row(span.y) + span.x;
    if (moving)
      HWY_DYNAMIC_DISPATCH(markMotion)(rowOf(first, span), rowOf(second, span), weights, out);
    else
      std::fill_n(out, span.count, 0.0f);
  }
  return moving;
}

bool markMovingEdges(const RgbPlanes& first, const RgbPlanes& second, Plane<const float> blendMap, float sigma,
                     Plane<float> mask) {
  const GaussianBlurJob surroundings(sigma);
  return anyTile(sizeOf(mask), [&](const Tile& tile) {
    bool any = false;
    for (Tile strip = tile; strip.left < tile.right; strip.left = strip.right) {
      strip.right = std::min(strip.left + GaussianBlurJob::kStripWidth, tile.right);
      any |= markStrip(first, second, blendMap, surroundings, strip, mask);
    }
    return any;
  });
}

// Drops specks, and joins what is left into solid areas.
bool joinAreas(Plane<const float> marks, float sigma, Plane<float> areas) {
  const GaussianBlurJob spread(sigma);
  return anyTile(sizeOf(areas), [&](const Tile& tile) {
    spread.blurTile(marks, tile, areas);
    bool any = false;
    for (size_t y = tile.top; y < tile.bottom; ++y)
      any |= HWY_DYNAMIC_DISPATCH(keepClearMotion)(areas.row(y) + tile.left, tile.width());
    return any;
  });
}

}  // namespace

std::optional<WorkPlane<float>> findMotionMask(const RgbPlanes& first, const RgbPlanes& second,
                                               Plane<const float> blendMap, float softness) {
  WorkPlane<float> mask(sizeOf(blendMap));
  if (!markMovingEdges(first, second, blendMap, 4 * softness, mask)) return std::nullopt;
  const WorkPlane<float> areas(sizeOf(blendMap));
  if (!joinAreas(mask, kMotionSpread * softness, areas)) return std::nullopt;
  if (!GaussianBlurJob(softness).blur(areas, mask)) throw std::bad_alloc();
  return mask;
}

}  // namespace k7z
#endif
