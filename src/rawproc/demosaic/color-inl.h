// Demosaic passes 4 and 5: red and blue where the sensor has none. Each reads 1 site of the passes before it.
// Compiled once for each SIMD target.
#if defined(K7Z_RAWPROC_DEMOSAIC_COLOR_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_RAWPROC_DEMOSAIC_COLOR_INL_H
#undef K7Z_RAWPROC_DEMOSAIC_COLOR_INL_H
#else
#define K7Z_RAWPROC_DEMOSAIC_COLOR_INL_H
#endif

#include "kernels/simd-inl.h"
#include "rawproc/demosaic/site_rows.h"
#include "rawproc/demosaic/weights-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {

using namespace demosaic;

// Interpolates a colour from four neighbours: by their ratios of colour to green as far as those can be trusted, and
// otherwise by their plain mean.
class RatioBlend {
 public:
  HWY_INLINE RatioBlend(Floats green, const Four& greens, const Four& inverseGreens, const Four& activity)
      : green_(green),
        greenShare_(green / (sum(greens) + splat(kEpsilon))),
        weights_(normalized(calmness(activity))),
        ratioWeights_(times(weights_, inverseGreens)) {}

  // In 0..65535, not yet truncated.
  HWY_INLINE Floats operator()(const Four& colors) const {
    const Floats mean = dot(weights_, colors);
    const Floats byRatio = green_ * dot(ratioWeights_, colors);
    const Floats mismatch = hn::AbsDiff(byRatio / (sum(colors) + splat(kEpsilon)), greenShare_);
    const Floats distrust = hn::MulAdd(mismatch, splat(64.0f), splat(64 * kEpsilon));
    return hn::Min(mean + (byRatio - mean) / (distrust + splat(1.0f)), splat(65535.0f));
  }

 private:
  Floats green_;
  Floats greenShare_;
  Four weights_;
  Four ratioWeights_;
};

// Pass 4: blue at the red sites and red at the blue ones, from the diagonal neighbours.
template <int kColor>
HWY_FLATTEN void runDiagonalColorPass(Rows& rows, int y, ptrdiff_t quads) {
  const auto mosaic = rows.mosaic.around<1>(y);
  const auto green = rows.green.around<1>(y), inverseGreen = rows.inverseGreen.around<1>(y);
  const SplitRow& horizontal = rows.activityH[y];
  const auto vertical = rows.activityV.around<1>(y);
  QuadRow& out = rows.oppositeColor[y];
  for (ptrdiff_t q = 0; q < quads; q += kLanes) {
    const auto at = [q](const auto& row, int dx) HWY_ATTR { return loadFloats(row.site(q, kColor + dx)); };
    const auto corners = [&](const auto& window) HWY_ATTR {
      return Four{at(window[-1], -1), at(window[-1], 1), at(window[1], -1), at(window[1], 1)};
    };
    const Floats up = at(vertical[-1], 0), down = at(vertical[1], 0), left = at(horizontal, -1),
                 right = at(horizontal, 1);
    const RatioBlend blend(at(green[0], 0), corners(green), corners(inverseGreen),
                           {up + left, up + right, down + left, down + right});
    storeFloats(hn::Trunc(blend(corners(mosaic))), out.at(q));
  }
}

// Puts the two sites of each quad side by side.
template <int kColor>
HWY_INLINE void storeSitePairs(Floats atColorSite, Floats atGreenSite, uint16_t* out) {
  storeSamplePairs(toInts(kColor == 0 ? atColorSite : atGreenSite), toInts(kColor == 0 ? atGreenSite : atColorSite),
                   out);
}

// Pass 5: red and blue at the green sites, from the four nearest neighbours. Writes the whole row of the span.
template <int kColor>
HWY_FLATTEN void runGreenSiteColorPass(Rows& rows, int y, ptrdiff_t quads, RowBuffer<uint16_t>& out) {
  const auto mosaic = rows.mosaic.around<1>(y);
  const auto green = rows.green.around<1>(y), inverseGreen = rows.inverseGreen.around<1>(y);
  const auto opposite = rows.oppositeColor.around<1>(y);
  const auto horizontal = rows.activityH.around<1>(y), vertical = rows.activityV.around<1>(y);
  uint16_t* const rowColorOut = out[kColor == 1 ? 0 : 2];
  uint16_t* const otherColorOut = out[kColor == 1 ? 2 : 0];
  for (ptrdiff_t q = 0; q < quads; q += kLanes) {
    const auto at = [q](const auto& row, int dx) HWY_ATTR { return loadFloats(row.site(q, 1 - kColor + dx)); };
    const auto cross = [&](const auto& inRow, const auto& inColumn) HWY_ATTR {
      return Four{at(inRow[0], -1), at(inRow[0], 1), at(inColumn[-1], 0), at(inColumn[1], 0)};
    };
    const RatioBlend blend(at(mosaic[0], 0), cross(green, green), cross(inverseGreen, inverseGreen),
                           cross(horizontal, vertical));
    const Floats rowColor = blend(cross(mosaic, opposite)), otherColor = blend(cross(opposite, mosaic));

    constexpr int kToColorSite = 2 * kColor - 1;
    storeSitePairs<kColor>(at(mosaic[0], kToColorSite), rowColor, rowColorOut + 2 * q);
    storeSitePairs<kColor>(at(green[0], kToColorSite), at(mosaic[0], 0), out[1] + 2 * q);
    storeSitePairs<kColor>(at(opposite[0], kToColorSite), otherColor, otherColorOut + 2 * q);
  }
}

}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
