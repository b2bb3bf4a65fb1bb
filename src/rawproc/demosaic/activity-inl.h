// Demosaic pass 1: how much the mosaic changes around each site, along its row and along its column. Reads 4 sites of
// the mosaic on every side. Compiled once for each SIMD target.
#if defined(K7Z_RAWPROC_DEMOSAIC_ACTIVITY_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_RAWPROC_DEMOSAIC_ACTIVITY_INL_H
#undef K7Z_RAWPROC_DEMOSAIC_ACTIVITY_INL_H
#else
#define K7Z_RAWPROC_DEMOSAIC_ACTIVITY_INL_H
#endif

#include "kernels/simd-inl.h"
#include "rawproc/demosaic/site_rows.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {

using namespace demosaic;

// The sums stay below 2^24, so they are exact whatever their order.
HWY_INLINE void sumWindowColumns(Rows& rows, int y, ptrdiff_t quads) {
  const auto mosaic = rows.mosaic.around<4>(y);
  for (int parity = 0; parity < 2; ++parity) {
    for (ptrdiff_t q = -ptrdiff_t{kLanes}; q < quads + kWindowReach; q += kLanes) {
      const auto row = [&](int dy) HWY_ATTR { return loadFloats(mosaic[dy].site(q, parity)); };
      storeFloats((row(-4) + row(-2)) + (row(0) + row(2)) + row(4), rows.evenRowSums.byParity[parity].at(q));
      storeFloats((row(-3) + row(-1)) + (row(1) + row(3)), rows.oddRowSums.byParity[parity].at(q));
    }
  }
}

// The factors that bring the mean of each colour in a site's 9x9 window to the mean of its greens. Each line of the
// window holds green and one colour: the site's own line, and the two beside it.
struct Balance {
  Floats ownRow, otherRows, ownColumn, otherColumns;
};

template <int kColumn, bool kGreenSite>
HWY_INLINE Balance balanceWindow(const Rows& rows, ptrdiff_t q) {
  const auto sumFour = [q](const SplitRow& row, int first) HWY_ATTR {
    const auto at = [&](int dx) HWY_ATTR { return loadFloats(row.site(q, kColumn + first + dx)); };
    return (at(0) + at(2)) + (at(4) + at(6));
  };
  const Floats own = sumFour(rows.evenRowSums, -4) + loadFloats(rows.evenRowSums.site(q, kColumn + 4));
  const Floats beside = sumFour(rows.evenRowSums, -3);
  const Floats above = sumFour(rows.oddRowSums, -4) + loadFloats(rows.oddRowSums.site(q, kColumn + 4));
  const Floats diagonal = sumFour(rows.oddRowSums, -3);

  const Floats greens = kGreenSite ? own + diagonal : beside + above;
  const auto factor = [greens](Floats sum, float members) HWY_ATTR {
    // A colour that sums to 0 is 0 throughout, and stays so under any finite factor.
    const Floats quotient = greens * splat(members / (kGreenSite ? 41 : 40)) / hn::Max(sum, splat(1.0f));
    return hn::IfThenElse(greens > hn::Zero(kFloats), quotient, splat(1.0f));
  };
  if constexpr (kGreenSite) {
    const Floats inRow = factor(beside, 20), inColumn = factor(above, 20);
    return {inRow, inColumn, inColumn, inRow};
  } else {
    const Floats centre = factor(own, 25), other = factor(diagonal, 16);
    return {centre, other, centre, other};
  }
}

// Twelve times the roughness of a line of seven sites. The sum of two neighbouring second differences is half the
// disagreement between the green slope and the colour slope there, so the balance is applied to slopes.
template <bool kGreenCentre, typename Line>
HWY_INLINE Floats lineRoughness(const Line& line, Floats colorFactor) {
  const auto slope = [&](int i) HWY_ATTR { return line(i - 1) - line(i + 1); };
  const auto disagreement = [&](int even, int odd) HWY_ATTR {
    return hn::Abs(kGreenCentre ? hn::NegMulAdd(colorFactor, slope(even), slope(odd))
                                : hn::NegMulAdd(colorFactor, slope(odd), slope(even)));
  };
  return hn::MulAdd(disagreement(0, -1) + disagreement(0, 1), splat(2.0f), disagreement(-2, -1) + disagreement(2, 1));
}

// sample(along, across) reads the mosaic around the site.
template <bool kGreenSite, typename Sample>
HWY_INLINE Floats activityAlong(const Sample& sample, Floats ownFactor, Floats otherFactor) {
  const auto line = [&](int across)
                        HWY_ATTR { return [&, across](int along) HWY_ATTR { return sample(along, across); }; };
  const Floats step = hn::Abs(sample(-1, 0) - sample(1, 0));
  const Floats others =
      lineRoughness<!kGreenSite>(line(-1), otherFactor) + lineRoughness<!kGreenSite>(line(1), otherFactor);
  const Floats roughness = hn::MulAdd(lineRoughness<kGreenSite>(line(0), ownFactor), splat(2.0f), others);
  return hn::MulAdd(roughness, splat(1.0f / 12), kGreenSite ? step * ownFactor : step);
}

template <int kColumn, bool kGreenSite>
HWY_FLATTEN void measureSites(Rows& rows, int y, ptrdiff_t quads) {
  const auto mosaic = rows.mosaic.around<3>(y);
  QuadRow& horizontal = rows.activityH[y].byParity[kColumn];
  QuadRow& vertical = rows.activityV[y].byParity[kColumn];
  for (ptrdiff_t q = 0; q < quads; q += kLanes) {
    const Balance balance = balanceWindow<kColumn, kGreenSite>(rows, q);
    const auto inRows = [&](int dx, int dy) HWY_ATTR { return loadFloats(mosaic[dy].site(q, kColumn + dx)); };
    const auto inColumns = [&](int dy, int dx) HWY_ATTR { return inRows(dx, dy); };
    storeFloats(activityAlong<kGreenSite>(inRows, balance.ownRow, balance.otherRows), horizontal.at(q));
    storeFloats(activityAlong<kGreenSite>(inColumns, balance.ownColumn, balance.otherColumns), vertical.at(q));
  }
}

// kColor, here and in the other passes, is the parity of the columns in which row y has its red or blue sites.
template <int kColor>
void runActivityPass(Rows& rows, int y, ptrdiff_t quads) {
  sumWindowColumns(rows, y, quads);
  measureSites<kColor, false>(rows, y, quads);
  measureSites<1 - kColor, true>(rows, y, quads);
}

}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
