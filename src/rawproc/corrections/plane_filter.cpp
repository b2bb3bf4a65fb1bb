/*
 * Blends the two greens of planar Bayer samples where they are smooth, then denoises red and blue
 * with green as their guide, all in place. Both entry points begin by storing how sharply each
 * green bends. The two-stage path then runs two guided range filters over each colour. The
 * three-stage path smooths copies of the four planes, takes colour-to-green ratios from them and
 * multiplies these by the unsmoothed greens; it reads the stored energies again to decide how much
 * of each sample returns.
 */
#include "rawproc/corrections/plane_filter.h"

#include <tuple>

#include "rawproc/filters/range_filter.h"
#include "rawproc/image_source.h"

#undef HWY_TARGET_INCLUDE
// Highway includes this path again for each enabled SIMD target, so the code down to
// HWY_AFTER_NAMESPACE is built per target, while the HWY_ONCE part is built once and picks a
// target at run time.
#define HWY_TARGET_INCLUDE "rawproc/corrections/plane_filter.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

HWY_INLINE Floats loadAsFloats(const uint16_t* from) { return toFloats(loadSamples(from)); }

template <typename V>
HWY_INLINE V oneTwoOne(V a, V b, V c) {
  return (a + b) + (b + c);
}

// How much the picture bends at each inner sample of row y: 0 where it is flat, 65535 at any real edge.
void energyMap(const SamplePlane& plane, size_t y, const SamplePlane& map) {
  // The gain sets where energy saturates. A step of 512 between two rows bends by 2048, and 2048^2
  // x 256 / 65535 is 16384, a quarter of the range; a step of 1024 reaches 65537 and is clamped.
  constexpr float kEnergyGain = 256;
  const uint16_t *above = plane.row(y - 1), *row = plane.row(y), *below = plane.row(y + 1);
  // Loads take whole vectors and can run past the last column, so rows need readable room there.
  for (size_t x = 1; x + 1 < plane.width; x += kLanes) {
    const Ints nw = loadSamples(above + x - 1), n = loadSamples(above + x), ne = loadSamples(above + x + 1);
    const Ints w = loadSamples(row + x - 1), m = loadSamples(row + x), e = loadSamples(row + x + 1);
    const Ints sw = loadSamples(below + x - 1), s = loadSamples(below + x), se = loadSamples(below + x + 1);
    const Ints across = oneTwoOne(w, m, e), down = oneTwoOne(n, m, s);
    const Floats top = toFloats(oneTwoOne(nw, n, ne) - across), bottom = toFloats(oneTwoOne(sw, s, se) - across);
    const Floats left = toFloats(oneTwoOne(nw, w, sw) - down), right = toFloats(oneTwoOne(ne, e, se) - down);
    const Floats squares = hn::MulAdd(top, top, left * left) + hn::MulAdd(bottom, bottom, right * right);
    storeSamples(toInts(clampTo(squares * splat(kEnergyGain / 65535), 65535.0f)), map.row(y) + x, plane.width - 1 - x);
  }
}

// Moves both greens towards their mean by the share of energy that is missing, using the livelier
// of the two maps. With greens 1000 and 1200 and energy 16384, a quarter of the difference is
// kept: 1075 and 1125.
void equaliseGreenPair(const BayerPlanes& planes, const BayerPlanes& maps, size_t y) {
  uint16_t *first = planes.g1.row(y), *second = planes.g2.row(y);
  for (size_t x = 1; x + 1 < planes.width(); x += kLanes) {
    const Floats energy = hn::Max(loadAsFloats(maps.g1.row(y) + x), loadAsFloats(maps.g2.row(y) + x));
    const Floats g1 = loadAsFloats(first + x), g2 = loadAsFloats(second + x), mean = (g1 + g2) * splat(0.5f);
    const Floats kept = energy / splat(65535.0f) * (g1 - mean);
    storeSamples(toInts(mean + kept), first + x, planes.width() - 1 - x);
    storeSamples(toInts(mean - kept), second + x, planes.width() - 1 - x);
  }
}

// The four greens that touch the red or blue samples of a row.
class GreensAround {
 public:
  // The offsets fit quads of G1 R over B G2: red has g1 on its left and right and g2 below and
  // above, blue has g1 above and below and g2 on its right and left. Red therefore needs row y -
  // 1, and blue row y + 1.
  HWY_INLINE GreensAround(const BayerPlanes& planes, SiteColor color, size_t y)
      : rows_{planes.g1.row(y), planes.g2.row(y), color == kRed ? planes.g1.row(y) + 1 : planes.g1.row(y + 1),
              color == kRed ? planes.g2.row(y - 1) : planes.g2.row(y) - 1} {}

  HWY_INLINE Floats mean(size_t x) const {
    const Ints own = loadSamples(rows_[0] + x) + loadSamples(rows_[1] + x);
    return toFloats(own + loadSamples(rows_[2] + x) + loadSamples(rows_[3] + x)) * splat(0.25f);
  }

 private:
  std::array<const uint16_t*, 4> rows_;
};

HWY_INLINE const SamplePlane& planeOf(const BayerPlanes& planes, SiteColor color) {
  return color == kRed ? planes.r : planes.b;
}

void colourRatios(const BayerPlanes& smoothed, SiteColor color, size_t y, size_t first, size_t end, float* ratios) {
  const GreensAround greens(smoothed, color, y);
  const uint16_t* const row = planeOf(smoothed, color).row(y);
  for (size_t x = first; x < end; x += kLanes) {
    const Floats green = greens.mean(x);
    // A mean of four whole samples is either 0 or at least 0.25, so the floor changes no real
    // ratio and only avoids a division by zero. Where green is 0, the ratio becomes 1.
    const Floats ratio = loadAsFloats(row + x) / hn::Max(green, splat(0.25f));
    storeFloats(hn::IfThenElse(green > hn::Zero(kFloats), ratio, splat(1.0f)), ratios + (x - first));
  }
}

// 0 where the colour is even, 1 at an edge of it. The rows start one column early. The last two gradients are
// lopsided, and the look of the filter depends on that.
HWY_INLINE Floats colourEdge(const float* above, const float* row, const float* below) {
  const Floats nw = loadFloats(above), n = loadFloats(above + 1), ne = loadFloats(above + 2);
  const Floats w = loadFloats(row), e = loadFloats(row + 2);
  const Floats sw = loadFloats(below), s = loadFloats(below + 1), se = loadFloats(below + 2);
  const Floats steepest =
      maxOf(hn::Abs(oneTwoOne(e, se, s) - oneTwoOne(n, nw, w)), hn::Abs(oneTwoOne(ne, e, se) - oneTwoOne(nw, w, sw)),
            hn::Abs(oneTwoOne(nw, n, ne) - oneTwoOne(sw, sw, s)), hn::Abs(oneTwoOne(n, ne, e) - oneTwoOne(w, s, se)));
  // The weights on both sides of each difference sum to 4, so an even ratio gives 0. If only the
  // right column is higher, by 0.5, the steepest gradient is 2 and the result about 0.24.
  return hn::Min(steepest * splat(8000.0f / 65535), splat(1.0f));
}

// The tile lies 2 or more inside the planes.
void rebuildColourPlane(const BayerPlanes& planes, const BayerPlanes& smoothed, const BayerPlanes& maps,
                        SiteColor color, const Tile& tile) {
  // Rows y - 1, y and y + 1 always fall in different slots, and row y + 1 overwrites row y - 2,
  // which is no longer needed.
  RowBuffer<float> ring{};
  const auto ratiosOf = [&](size_t y) { return ring[y % 3]; };
  for (size_t y = tile.top - 1; y <= tile.top; ++y)
    colourRatios(smoothed, color, y, tile.left - 1, tile.right + 1, ratiosOf(y));

  for (size_t y = tile.top; y < tile.bottom; ++y) {
    colourRatios(smoothed, color, y + 1, tile.left - 1, tile.right + 1, ratiosOf(y + 1));
    const float *above = ratiosOf(y - 1), *ratios = ratiosOf(y), *below = ratiosOf(y + 1);
    const GreensAround greens(planes, color, y), energies(maps, color, y);
    uint16_t* const row = planeOf(planes, color).row(y);
    for (size_t x = tile.left, i = 0; x < tile.right; x += kLanes, i += kLanes) {
      // The ratio is smoothed but these greens are not, so fine detail in green carries over to
      // the colour.
      const Floats sample = loadAsFloats(row + x), fromGreen = loadFloats(ratios + i + 1) * greens.mean(x);
      const Floats rebuilt = hn::MulAdd(colourEdge(above + i, ratios + i, below + i), sample - fromGreen, fromGreen);
      // Bright detail goes back towards the sample, and past it from an eighth of the range up.
      const Floats energy = energies.mean(x) * splat(1.0f / 65535), squared = energy * energy;
      // The fourth power confines this to strong detail: at a rebuilt value of 4096, full energy
      // goes half of the way back to the sample, but half energy only 1/32.
      const Floats back = rebuilt * splat(8.0f / 65535) * (squared * squared);
      storeSamples(roundToSample(hn::MulAdd(back, sample - rebuilt, rebuilt)), row + x, tile.right - x);
    }
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {
namespace {

HWY_EXPORT(energyMap);
HWY_EXPORT(equaliseGreenPair);
HWY_EXPORT(rebuildColourPlane);

// Leaves the energy of each green in the green planes of `maps`.
void equaliseGreens(const BayerPlanes& planes, const BayerPlanes& maps) {
  // Without an inner row there is nothing to do, and the unsigned height - 2 below could wrap.
  if (planes.height() < 3) return;
  // Energy reads the rows above and below, so every map row must be finished before the second
  // loop changes any green.
  forEachRow(planes.height() - 2, [&](size_t i) {
    HWY_DYNAMIC_DISPATCH(energyMap)(planes.g1, i + 1, maps.g1);
    HWY_DYNAMIC_DISPATCH(energyMap)(planes.g2, i + 1, maps.g2);
  });
  forEachRow(planes.height() - 2, [&](size_t i) { HWY_DYNAMIC_DISPATCH(equaliseGreenPair)(planes, maps, i + 1); });
}

void guidedColourFilter(const SamplePlane& differences, const SamplePlane& green, const SamplePlane& scratch) {
  filterGuidedRange({.sigma = 5, .rangeThreshold = 64}, differences, green, scratch);
  filterDualRange({.sigma = 7, .rangeThreshold = 4, .dataThreshold = 256}, scratch, green, differences);
}

void ratioColourFilter(const BayerPlanes& planes, const BayerPlanes& maps) {
  // Ratios are needed one sample beyond a tile and read greens one further out. The energies also
  // have no values in the outermost rows and columns.
  constexpr size_t kMargin = 2;
  if (planes.width() <= 2 * kMargin || planes.height() <= 2 * kMargin) return;
  const PlaneStore store(4, planes.width(), planes.height());
  const BayerPlanes smoothed = BayerPlanes::of(store);
  constexpr RangeFilter kForGreen = {.sigma = 2, .rangeThreshold = 2048};
  constexpr RangeFilter kForColour = {.sigma = 3, .rangeThreshold = 1536};
  filterSelfRange(kForGreen, planes.g1, smoothed.g1);
  filterSelfRange(kForGreen, planes.g2, smoothed.g2);
  filterSelfRange(kForColour, planes.r, smoothed.r);
  filterSelfRange(kForColour, planes.b, smoothed.b);

  const ImageSize inner = {planes.width() - 2 * kMargin, planes.height() - 2 * kMargin};
  // Tiles can run in any order: each writes only its own red and blue, and the ratios, greens and
  // energies it reads no longer change.
  std::ignore = forEachTile(inner, [&](const Tile& t) noexcept {
    const Tile tile = {t.left + kMargin, t.top + kMargin, t.right + kMargin, t.bottom + kMargin};
    for (const SiteColor color : {kRed, kBlue})
      HWY_DYNAMIC_DISPATCH(rebuildColourPlane)(planes, smoothed, maps, color, tile);
  });
}

// Red and blue stay empty, so the result suits only code that touches the greens and takes its
// sizes elsewhere.
BayerPlanes greensOf(const PlaneStore& store) { return {{}, store[0], {}, store[1]}; }

}  // namespace

void filterPlanesTwoStage(const BayerPlanes& planes) {
  const PlaneStore scratch(2, planes.width(), planes.height());
  equaliseGreens(planes, greensOf(scratch));
  // The energies are spent once the greens are equalised, so their first plane can serve as
  // scratch.
  guidedColourFilter(planes.r, planes.g1, scratch[0]);
  guidedColourFilter(planes.b, planes.g2, scratch[0]);
}

void filterPlanesThreeStage(const BayerPlanes& planes) {
  const PlaneStore maps(2, planes.width(), planes.height());
  equaliseGreens(planes, greensOf(maps));
  ratioColourFilter(planes, greensOf(maps));
}

}  // namespace k7z
#endif
