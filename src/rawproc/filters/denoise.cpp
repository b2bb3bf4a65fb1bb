/*
 * Smooths two of the four Bayer planes with a bilateral filter that takes its range weights from a
 * separate guide. One kernel serves both directions, as the distance between taps is a parameter.
 * For each plane the row pass writes to a scratch plane and the column pass writes back from it,
 * so the first must be complete before the second starts.
 */
#include "rawproc/filters/denoise.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/filters/denoise.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"
#include "rawproc/filters/running_mean-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// The samples of one colour lie at every other site of the guide.
HWY_INLINE Ints loadEveryOther(const uint16_t* from) {
  // Each 32-bit lane holds two neighbouring guide samples, and the mask keeps the first. One load
  // thus spans twice as many guide sites as there are lanes.
  return hn::BitCast(kInts, hn::LoadU(hn::Repartition<uint16_t, IntTag>(), from)) & splatInt(0xFFFF);
}

// The taps lie `step` apart in the samples and `guideStep` apart in the guide, the middle one at the pointers.
void denoiseRow(const uint16_t* samples, ptrdiff_t step, const uint16_t* guide, ptrdiff_t guideStep,
                std::span<const float> taps, const RangeTable12& rangeWeights, int32_t cap, uint16_t* out,
                size_t count) {
  const ptrdiff_t reach = std::ssize(taps) / 2;
  const Ints lastIndex = splatInt(static_cast<int32_t>(rangeWeights.size()) - 1);
  for (size_t x = 0; x < count; x += kLanes) {
    const Floats centre = toFloats(loadSamples(samples + x));
    const Ints level = loadEveryOther(guide + 2 * x) + splatInt(kRangeTableCentre);
    RunningMean mean(centre);
    // The middle tap has no guide difference, so its weight needs no lookup, and the loop skips
    // it.
    mean.add(centre, splat(taps[reach] * rangeWeights[kRangeTableCentre]));
    for (ptrdiff_t k = -reach; k <= reach; ++k) {
      if (k == 0) continue;
      // The index is the table's centre plus the guide here less the guide at the tap. The clamp
      // keeps the gather inside the table whatever the guide holds.
      const Ints index = hn::Clamp(level - loadEveryOther(guide + 2 * x + k * guideStep), hn::Zero(kInts), lastIndex);
      const Floats weight = splat(taps[reach + k]) * hn::GatherIndex(kFloats, rangeWeights.data(), index);
      mean.add(toFloats(loadSamples(samples + x + k * step)), weight);
    }
    // The remaining count goes along because the column pass writes into the plane itself, where
    // the samples after the row's end are outer columns that must stay.
    storeSamples(toInts(clampTo(mean.value(), static_cast<float>(cap))), out + x, count - x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(denoiseRow);

void denoiseColorPlanes(const BayerPlanes& planes, Plane<const uint16_t> guide, const RangeTable12& rangeWeights,
                        int32_t cap) {
  constexpr size_t kReach = 4;
  // Smaller planes have no sample with four neighbours on every side, and the subtractions below
  // would wrap around.
  if (planes.width() <= 2 * kReach || planes.height() <= 2 * kReach) return;
  std::array<float, 2 * kReach + 1> taps;
  buildGaussianTaps(taps, 2);
  const size_t count = planes.width() - 2 * kReach;
  const PlaneStore store(1, count, planes.height());
  const SamplePlane smoothed = store[0];
  const auto denoise = HWY_DYNAMIC_DISPATCH(denoiseRow);

  for (const size_t siteRow : {0, 1}) {
    // Picks the sites (1, 0) and (0, 1), given as column and row.
    const size_t siteColumn = 1 - siteRow;
    const SamplePlane plane = planes.ofSite(siteColumn, siteRow).window(kReach, 0, count, planes.height());
    // Plane column x + 4 lies at guide column 2 * (x + 4) + siteColumn; for x = 0 and siteColumn 1
    // that is 9.
    const auto guideOf = [&](size_t y) { return guide.row(2 * y + siteRow) + 2 * kReach + siteColumn; };
    // Covers the outer rows too, since the column pass reads up to four rows above and below its
    // own.
    forEachRow(plane.height, [&](size_t y) {
      denoise(plane.row(y), 1, guideOf(y), 2, taps, rangeWeights, cap, smoothed.row(y), count);
    });
    forEachRow(plane.height - 2 * kReach, [&](size_t i) {
      const size_t y = kReach + i;
      denoise(smoothed.row(y), smoothed.stride, guideOf(y), 2 * guide.stride, taps, rangeWeights, cap, plane.row(y),
              count);
    });
  }
}

}  // namespace k7z
#endif
