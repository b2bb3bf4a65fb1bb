/*
 * Smooths a plane tile by tile, in two passes that share one SIMD routine, filterAt. The rows pass
 * writes its lines into a ring as long as the kernel, and as soon as the ring is full, each new
 * line lets the columns pass finish one output row. A Rule, fixed at compile time, selects what
 * judges the taps and how far a sample may move. The public functions at the end pick the build
 * for the CPU at run time.
 */
#include "rawproc/filters/range_filter.h"

#include <algorithm>
#include <tuple>

#include "rawproc/filters/gaussian.h"
#include "rawproc/filters/mirror.h"
#include "rawproc/image_source.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again for each SIMD target, so it needs the file's own path
// and must come before highway.h.
#define HWY_TARGET_INCLUDE "rawproc/filters/range_filter.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"
#include "rawproc/filters/running_mean-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

constexpr ptrdiff_t kMaxReach = 8;
constexpr size_t kMaxTaps = 2 * kMaxReach + 1;
// A source line holds a tile's width and the longest reach on both sides.
static_assert(kTileSize.width + 2 * kMaxReach <= kMaxRowLength);

enum class Rule { kSelf, kGuided, kDualRows, kDualColumns };

struct Kernel {
  // A sigma of 1.5 gives a reach of trunc(2.5) = 2 and 5 taps. The range threshold must be above
  // 0, as its reciprocal is the slope. A data threshold of 0 gives a slope of 0, which makes all
  // taps count as fully alike.
  explicit Kernel(const RangeFilter& filter)
      : reach(std::min(static_cast<ptrdiff_t>(filter.sigma + 1), kMaxReach)),
        taps(2 * reach + 1),
        rangeSlope(1 / filter.rangeThreshold),
        dataSlope(filter.dataThreshold > 0 ? 1 / filter.dataThreshold : 0) {
    buildNormalizedGaussianTaps({weights.data(), taps}, filter.sigma);
  }

  ptrdiff_t reach;
  size_t taps;
  float rangeSlope, dataSlope;
  std::array<float, kMaxTaps> weights{};
};

// A piece of a row. The keys, by which taps are judged, follow the samples at a fixed distance.
constexpr size_t kKeys = RowBuffer<float>::kCapacity;
// The fixed distance lets one pointer per tap reach both the sample and its key.
struct alignas(64) Line {
  float values[2 * kKeys];
};

// The samples under each tap, for the first output.
using Taps = std::array<const float*, kMaxTaps>;

// With a threshold of 200 the slope is 0.005, so a difference of 50 gives 0.75, and one of 200 or
// more gives 0.
HWY_INLINE Floats likeness(Floats difference, float slope) {
  return hn::Max(hn::NegMulAdd(hn::Abs(difference), splat(slope), splat(1.0f)), hn::Zero(kFloats));
}

// Works out how far the centre sample moves, rather than the new value itself. The centre tap is
// fully alike to itself, so its weight is in the divisor of both means even where the other taps
// are rejected. `gaussian` needs no division, because the kernel's weights sum to 1.
template <Rule kRule>
HWY_INLINE Floats filterAt(const Kernel& kernel, const Taps& taps, size_t x) {
  constexpr size_t kKeyOffset = kRule == Rule::kSelf ? 0 : kKeys;
  const Floats zero = hn::Zero(kFloats);
  const Floats centre = loadFloats(taps[kernel.reach] + x), key = loadFloats(taps[kernel.reach] + x + kKeyOffset);
  RunningMean byKey(centre), byData(centre);
  Floats evenness = zero, gaussian = zero;
  for (size_t k = 0; k < kernel.taps; ++k) {
    const Floats weight = splat(kernel.weights[k]), sample = loadFloats(taps[k] + x), distance = sample - centre;
    const Floats alike = likeness(loadFloats(taps[k] + x + kKeyOffset) - key, kernel.rangeSlope);
    byKey.add(sample, weight * alike);
    byData.add(sample, weight * likeness(distance, kernel.dataSlope));
    evenness += alike;
    gaussian = hn::MulAdd(distance, weight, gaussian);
  }

  Floats step = byKey.step();
  // The mean likeness damps the step: likenesses of 1, 1, 1, 0 and 0 let the sample go 3/5 of the
  // way.
  if constexpr (kRule == Rule::kGuided) step *= evenness / splat(static_cast<float>(kernel.taps));
  // The lesser is taken with its sign, so a step of -3 wins over one of 2.
  if constexpr (kRule == Rule::kDualColumns) step = hn::Min(step, byData.step());
  if constexpr (kRule == Rule::kDualRows) {
    const Floats other = byData.step();
    step = hn::IfThenElse(hn::Abs(step - gaussian) < hn::Abs(other - gaussian), step, other);
  }
  // The rows pass truncates here as well, so the columns pass works on whole codes.
  return hn::Trunc(clampTo(centre + step, 65535.0f));
}

// Columns first..end - 1 of a row, which may pass either end of it.
void loadMirrored(const SamplePlane& plane, ptrdiff_t y, ptrdiff_t first, ptrdiff_t end, float* to) {
  // The middle loop stores whole vectors and may run past innerEnd. The last loop has to follow
  // it, to put the mirrored samples over that excess.
  const uint16_t* const row = plane.row(y);
  const ptrdiff_t innerEnd = std::min(end, static_cast<ptrdiff_t>(plane.width));
  for (ptrdiff_t x = first; x < 0; ++x) to[x - first] = row[mirrored(x, plane.width)];
  for (ptrdiff_t x = std::max<ptrdiff_t>(first, 0); x < innerEnd; x += kLanes)
    storeFloats(toFloats(loadSamples(row + x)), to + (x - first));
  for (ptrdiff_t x = innerEnd; x < end; ++x) to[x - first] = row[mirrored(x, plane.width)];
}

// Turns the green in a line's keys into the colour, but for a constant.
void rebuildColours(Line& line, size_t count) {
  for (size_t x = 0; x < count; x += kLanes) {
    float* const keys = line.values + kKeys + x;
    storeFloats(hn::MulAdd(loadFloats(line.values + x), splat(2.0f), loadFloats(keys)), keys);
  }
}

// Streams down the tile: the rows pass fills a ring of lines, from which the columns pass takes its taps.
template <Rule kRows, Rule kColumns>
void filterTile(const Kernel& kernel, const SamplePlane& in, const SamplePlane& guide, const SamplePlane& out,
                const Tile& tile) {
  const ptrdiff_t reach = kernel.reach, left = tile.left, right = tile.right;
  const size_t count = tile.width();
  Line source{};
  std::array<Line, kMaxTaps> ring;
  Taps across{}, down{};
  for (size_t k = 0; k < kernel.taps; ++k) across[k] = source.values + k;

  // The extra 2 * reach rows fill the ring. With a reach of 2 and a tile at the top, the first
  // positions are -2 and -1, which mirror to rows 2 and 1.
  for (size_t i = 0; i < tile.height() + 2 * reach; ++i) {
    const ptrdiff_t y = mirrored(static_cast<ptrdiff_t>(tile.top + i) - reach, in.height);
    Line& line = ring[i % kernel.taps];
    loadMirrored(in, y, left - reach, right + reach, source.values);
    if constexpr (kRows != Rule::kSelf) {
      loadMirrored(guide, y, left - reach, right + reach, source.values + kKeys);
      // The columns pass looks straight down, so its keys need no reach to the sides.
      loadMirrored(guide, y, left, right, line.values + kKeys);
    }
    if constexpr (kRows == Rule::kDualRows) rebuildColours(source, count + 2 * reach);
    for (size_t x = 0; x < count; x += kLanes) storeFloats(filterAt<kRows>(kernel, across, x), line.values + x);
    // Only now does the line hold its smoothed differences, so the columns are judged by colours
    // rebuilt from those.
    if constexpr (kRows == Rule::kDualRows) rebuildColours(line, count);

    if (i + 1 < kernel.taps) continue;
    // Oldest line first, to match the order of the weights. With 5 taps and i = 5, the new line is
    // in slot 0 and the oldest in slot 1.
    for (size_t k = 0; k < kernel.taps; ++k) down[k] = ring[(i + 1 + k) % kernel.taps].values;
    uint16_t* const row = out.row(tile.top + i - 2 * reach) + left;
    for (size_t x = 0; x < count; x += kLanes)
      storeSamples(toInts(filterAt<kColumns>(kernel, down, x)), row + x, count - x);
  }
}

// Tiles read past their own edges in `in` and `guide`, so writing the results into either would
// feed smoothed samples to a neighbouring tile.
template <Rule kRows, Rule kColumns = kRows>
void filterPlane(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& guide, const SamplePlane& out) {
  const Kernel kernel(filter);
  std::ignore = forEachTile(
      sizeOf(in), [&](const Tile& tile) noexcept { filterTile<kRows, kColumns>(kernel, in, guide, out, tile); });
}

void filterSelfRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& out) {
  filterPlane<Rule::kSelf>(filter, in, in, out);
}

void filterGuidedRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& guide,
                       const SamplePlane& out) {
  filterPlane<Rule::kGuided>(filter, in, guide, out);
}

void filterDualRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& green,
                     const SamplePlane& out) {
  filterPlane<Rule::kDualRows, Rule::kDualColumns>(filter, in, green, out);
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(filterSelfRange);
HWY_EXPORT(filterGuidedRange);
HWY_EXPORT(filterDualRange);

void filterSelfRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& out) {
  HWY_DYNAMIC_DISPATCH(filterSelfRange)(filter, in, out);
}

void filterGuidedRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& guide,
                       const SamplePlane& out) {
  HWY_DYNAMIC_DISPATCH(filterGuidedRange)(filter, in, guide, out);
}

void filterDualRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& green,
                     const SamplePlane& out) {
  HWY_DYNAMIC_DISPATCH(filterDualRange)(filter, in, green, out);
}

}  // namespace k7z
#endif
