// Demosaic passes 2 and 3: green at the red and blue sites. Compiled once for each SIMD target.
#if defined(K7Z_RAWPROC_DEMOSAIC_GREEN_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_RAWPROC_DEMOSAIC_GREEN_INL_H
#undef K7Z_RAWPROC_DEMOSAIC_GREEN_INL_H
#else
#define K7Z_RAWPROC_DEMOSAIC_GREEN_INL_H
#endif

#include "kernels/simd-inl.h"
#include "rawproc/demosaic/site_rows.h"
#include "rawproc/demosaic/weights-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {

using namespace demosaic;

// Pass 2: a weighted mean of four one-sided estimates. Reads 3 sites of the mosaic and 1 of the activities.
template <int kColor>
HWY_FLATTEN void runGreenPass(Rows& rows, int y, ptrdiff_t quads) {
  const auto mosaic = rows.mosaic.around<3>(y);
  const SplitRow& horizontal = rows.activityH[y];
  const auto vertical = rows.activityV.around<1>(y);
  QuadRow& out = rows.roughGreen[y];
  for (ptrdiff_t q = 0; q < quads; q += kLanes) {
    const auto m = [&](int dy, int dx) HWY_ATTR { return loadFloats(mosaic[dy].site(q, kColor + dx)); };
    const auto estimate = [&](int dy, int dx) HWY_ATTR {
      const Floats bend = hn::NegMulAdd(splat(2.0f), m(dy, dx), m(-dy, -dx) + m(3 * dy, 3 * dx));
      return hn::MulAdd(bend, splat(0.125f), hn::MulAdd(m(0, 0) - m(2 * dy, 2 * dx), splat(0.5f), m(dy, dx)));
    };
    // The eastward estimate goes with the western activity and the other way round; north and south are not crossed.
    const Four estimates = {estimate(0, 1), estimate(0, -1), estimate(-1, 0), estimate(1, 0)};
    const Four activity = {loadFloats(horizontal.site(q, kColor - 1)), loadFloats(horizontal.site(q, kColor + 1)),
                           loadFloats(vertical[-1].site(q, kColor)), loadFloats(vertical[1].site(q, kColor))};

    const Floats alongRow = activity.a + activity.b, alongColumn = activity.c + activity.d + splat(kEpsilon);
    const auto columnOnly = alongRow > alongColumn * splat(1.7f), rowOnly = alongRow < alongColumn * splat(0.5882f);
    const Four all = calmness(activity);
    const Four weights = {hn::IfThenZeroElse(columnOnly, all.a), hn::IfThenZeroElse(columnOnly, all.b),
                          hn::IfThenZeroElse(rowOnly, all.c), hn::IfThenZeroElse(rowOnly, all.d)};
    const Floats green = dot(weights, estimates) / sum(weights);

    const Floats least = minOf(m(-2, -1), m(-2, 1), m(-1, -2), m(-1, 0), m(-1, 2), m(0, -1), m(0, 1), m(1, -2), m(1, 0),
                               m(1, 2), m(2, -1), m(2, 1));
    const Floats most = maxOf(m(-2, -1), m(-2, 1), m(-1, -2), m(-1, 0), m(-1, 2), m(0, -1), m(0, 1), m(1, -2), m(1, 0),
                              m(1, 2), m(2, -1), m(2, 1));
    storeFloats(hn::Trunc(hn::Clamp(green, least, most) + splat(0.5f)), out.at(q));
  }
}

// Two opposite neighbours, and how far the centre lies from them.
struct Axis {
  Floats pairSum;
  Floats distance;
};

// The axis along which the neighbourhood changes less. A tie takes the second pair and the lesser distance.
HWY_INLINE Axis calmerAxis(const Axis& first, Floats firstChange, const Axis& second, Floats secondChange) {
  const auto takeFirst = firstChange < secondChange;
  const Floats otherwise =
      hn::IfThenElse(firstChange > secondChange, second.distance, hn::Min(first.distance, second.distance));
  return {hn::IfThenElse(takeFirst, first.pairSum, second.pairSum),
          hn::IfThenElse(takeFirst, first.distance, otherwise)};
}

// Pass 3: the nearer a rough green is to an extreme of its 3x3 neighbourhood, the more it gives way to the mean of
// the pair of neighbours along the edge. Reads 1 site of the mosaic and of the rough green.
template <int kColor>
HWY_FLATTEN void runGreenRefinePass(Rows& rows, int y, ptrdiff_t quads) {
  const auto mosaic = rows.mosaic.around<1>(y);
  const auto rough = rows.roughGreen.around<1>(y);
  QuadRow& out = rows.green[y];
  QuadRow& inverse = rows.inverseGreen[y];
  for (ptrdiff_t q = 0; q < quads; q += kLanes) {
    const auto given = [&](int dy, int dx) HWY_ATTR { return loadFloats(mosaic[dy].site(q, kColor + dx)); };
    const auto guessed = [&](int dy, int dx) HWY_ATTR { return loadFloats(rough[dy].site(q, kColor + dx)); };
    const Floats nw = guessed(-1, -1), n = given(-1, 0), ne = guessed(-1, 1);
    const Floats w = given(0, -1), z = guessed(0, 0), e = given(0, 1);
    const Floats sw = guessed(1, -1), s = given(1, 0), se = guessed(1, 1);
    const auto axis = [z](Floats u, Floats v) HWY_ATTR { return Axis{u + v, hn::AbsDiff(z, u) + hn::AbsDiff(z, v)}; };
    const auto gap = [](Floats u, Floats v) HWY_ATTR { return hn::AbsDiff(u, v); };

    const Axis row = axis(w, e), column = axis(n, s), falling = axis(nw, se), rising = axis(ne, sw);
    const Axis straight = calmerAxis(row, row.distance + (gap(n, nw) + gap(n, ne)) + (gap(s, sw) + gap(s, se)), column,
                                     column.distance + (gap(w, nw) + gap(w, sw)) + (gap(e, ne) + gap(e, se)));
    const Axis slanted = calmerAxis(falling, falling.distance + (gap(n, e) + gap(s, w)), rising,
                                    rising.distance + (gap(n, w) + gap(s, e)));
    const Floats pair = hn::IfThenElse(slanted.distance < straight.distance, slanted.pairSum, straight.pairSum);
    const Floats mean = hn::Trunc(pair * splat(0.5f));

    const Floats least = minOf(nw, n, ne, w, z, e, sw, s, se), most = maxOf(nw, n, ne, w, z, e, sw, s, se);
    const Floats offCentre = ((z - least) - (most - z)) / hn::Max(most - least, splat(1.0f));
    const Floats green = hn::Trunc(hn::MulAdd(offCentre * offCentre, mean - z, z));
    storeFloats(green, out.at(q));
    storeFloats(splat(1.0f) / (green + splat(kEpsilon)), inverse.at(q));
  }
}

}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
