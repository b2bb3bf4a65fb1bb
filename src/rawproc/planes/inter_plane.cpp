/*
 * Converts red and blue samples to and from half their difference from the mean of the greens
 * around them, stored about the middle of the range. In one mode the second green plane is itself
 * a difference from the first and is restored before the colours, which need both. The colour
 * passes only read the greens and write red and blue in place, so their rows can run in any order.
 * Vector loops do the long runs, and the code around them picks the neighbours at the edges.
 */
#include "rawproc/planes/inter_plane.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/planes/inter_plane.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Four rows of green, each starting at the neighbour of the run's first sample. A row named twice counts twice.
using Greens = std::array<const uint16_t*, 4>;

// The shift rounds down, as the integer division in subtractExistingGreens does.
HWY_INLINE Ints meanOf(const Greens& greens, size_t x) {
  return hn::ShiftRight<2>((loadSamples(greens[0] + x) + loadSamples(greens[1] + x)) +
                           (loadSamples(greens[2] + x) + loadSamples(greens[3] + x)));
}

void addGreens(uint16_t* run, size_t count, Greens greens, int32_t top) {
  for (size_t x = 0; x < count; x += kLanes) {
    const Ints difference = loadSamples(run + x);
    // Undoes the halving and the offset. With a top of 4095, a stored 2248 beside a green mean of
    // 600 gives 4496 + 600 - 4096 = 1000.
    const Ints value = difference + difference + meanOf(greens, x) - splatInt(top + 1);
    // The remaining count ends the store at the end of the run. Samples beyond it may belong to
    // the next run and would otherwise be converted twice.
    storeSamples(hn::Min(value, splatInt(top)), run + x, count - x);
  }
}

void subtractGreens(uint16_t* run, size_t count, Greens greens, int32_t top) {
  for (size_t x = 0; x < count; x += kLanes) {
    const Ints excess = loadSamples(run + x) - meanOf(greens, x);
    // Taking away the sign bit adds 1 to a negative excess, so -3 becomes -1, where a plain shift
    // would give -2. This agrees with the division by 2 in subtractExistingGreens.
    const Ints halfTowardsZero = hn::ShiftRight<1>(excess - hn::BroadcastSignBit(excess));
    // The offset makes room for negative differences. With a top of 4095, an excess of 400 is
    // stored as 200 + 2048 = 2248. An odd excess loses its lowest bit.
    storeSamples(hn::Min(halfTowardsZero + splatInt(top / 2 + 1), splatInt(top)), run + x, count - x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {
namespace {

HWY_EXPORT(addGreens);
HWY_EXPORT(subtractGreens);

// Restores columns first..end - 1 of a row. The rows of green are given from column 0.
void restoreRun(uint16_t* row, size_t first, size_t end, std::array<const uint16_t*, 4> greens, SampleDepth depth) {
  for (const uint16_t*& green : greens) green += first;
  HWY_DYNAMIC_DISPATCH(addGreens)(row + first, end - first, greens, static_cast<int32_t>(depth));
}

// In the first and last row the camera drops a neighbour in every column, also where it exists.
void restoreRedRow(const BayerPlanes& planes, size_t y, SampleDepth depth) {
  uint16_t* const row = planes.r.row(y);
  const uint16_t *left = planes.g1.row(y), *down = planes.g2.row(y);
  if (y == 0) return restoreRun(row, 0, planes.width(), {left, left, down, down}, depth);
  const uint16_t* up = planes.g2.row(y - 1);
  // Only the last column lacks a green to the right, except in the last row, where the whole row
  // counts the left one twice. One of the two runs may be empty.
  const size_t withRight = y + 1 == planes.height() ? 0 : planes.width() - 1;
  restoreRun(row, 0, withRight, {left, left + 1, up, down}, depth);
  restoreRun(row, withRight, planes.width(), {left, left, up, down}, depth);
}

void restoreBlueRow(const BayerPlanes& planes, size_t y, SampleDepth depth) {
  uint16_t* const row = planes.b.row(y);
  const uint16_t *right = planes.g2.row(y), *up = planes.g1.row(y);
  if (y + 1 == planes.height()) return restoreRun(row, 0, planes.width(), {right, right, up, up}, depth);
  const uint16_t* down = planes.g1.row(y + 1);
  // Blue mirrors red: the green to the left is missing in column 0, and in the first row it is
  // left out everywhere.
  const size_t withoutLeft = y == 0 ? planes.width() : 1;
  restoreRun(row, 0, withoutLeft, {right, right, up, down}, depth);
  restoreRun(row, withoutLeft, planes.width(), {right - 1, right, up, down}, depth);
}

// For a sample at an edge, in mosaic coordinates.
void subtractExistingGreens(const BayerPlanes& planes, ptrdiff_t column, ptrdiff_t row, int32_t top) {
  const auto sample = [&](ptrdiff_t x, ptrdiff_t y) -> uint16_t& { return planes.ofSite(x, y).row(y / 2)[x / 2]; };
  int32_t sum = 0, count = 0;
  for (const auto& [x, y] : {std::pair{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}}) {
    // The signs are tested before the division, because -1 / 2 is 0 and would pass as the first
    // column or row.
    if (x < 0 || y < 0 || static_cast<size_t>(x / 2) >= planes.width() || static_cast<size_t>(y / 2) >= planes.height())
      continue;
    sum += sample(x, y);
    ++count;
  }
  if (count == 0) return;  // Every sample of a plane has a green beside it; this keeps the division safe all the same.
  uint16_t& value = sample(column, row);
  value = static_cast<uint16_t>(std::clamp(top / 2 + 1 + (value - sum / count) / 2, 0, top));
}

template <typename Convert>
void convertInnerColors(const BayerPlanes& planes, SampleDepth depth, Convert convert) {
  // Smaller planes have no inner samples, and the unsigned subtractions below would wrap.
  if (planes.width() < 3 || planes.height() < 3) return;
  const auto top = static_cast<int32_t>(depth);
  forEachRow(planes.height() - 2, [&](size_t i) {
    // Leaves out the outermost row and column on every side, so each sample converted has four
    // greens and no edge case arises. The pointers start at column 1 to match.
    const size_t y = i + 1, count = planes.width() - 2;
    const uint16_t *g1 = planes.g1.row(y) + 1, *g2 = planes.g2.row(y) + 1;
    convert(planes.r.row(y) + 1, count, {g1, g1 + 1, planes.g2.row(y - 1) + 1, g2}, top);
    convert(planes.b.row(y) + 1, count, {g2 - 1, g2, g1, planes.g1.row(y + 1) + 1}, top);
  });
}

}  // namespace

// Each sample of the second green plane lies between four of the first, on its diagonals. The last
// row counts the two above it twice, and the last column the two to its left. The planes must be
// at least one sample wide, or `last` wraps.
void inverseGreenDifference(const BayerPlanes& planes, SampleDepth depth) {
  const size_t last = planes.width() - 1;
  forEachRow(planes.height(), [&](size_t y) {
    const uint16_t *up = planes.g1.row(y), *down = planes.g1.row(std::min(y + 1, planes.height() - 1));
    restoreRun(planes.g2.row(y), 0, last, {up, up + 1, down, down + 1}, depth);
    restoreRun(planes.g2.row(y), last, last + 1, {up, up, down, down}, depth);
  });
}

void inverseColorDifference(const BayerPlanes& planes, SampleDepth depth) {
  forEachRow(planes.height(), [&](size_t y) {
    restoreRedRow(planes, y, depth);
    restoreBlueRow(planes, y, depth);
  });
}

void restorePlainSamples(const BayerPlanes& planes, int32_t interPlaneMode) {
  // The second green goes first, as red and blue add a mean that includes it.
  if (interPlaneMode == 2) inverseGreenDifference(planes);
  if (interPlaneMode != 0) inverseColorDifference(planes);
}

void forwardInterPlane(const BayerPlanes& planes, SampleDepth depth) {
  const auto top = static_cast<int32_t>(depth);
  const size_t width = planes.width();
  forEachRow(planes.height(), [&](size_t y) {
    const uint16_t *g1 = planes.g1.row(y), *g2 = planes.g2.row(y);
    // How many samples of the row have all four neighbours: the first of red, the last of blue.
    const size_t reds = y > 0 ? width - 1 : 0, blues = y + 1 < planes.height() ? width - 1 : 0;
    const auto subtract = HWY_DYNAMIC_DISPATCH(subtractGreens);
    // With a width of 4, an inner row converts red columns 0 to 2 and blue columns 1 to 3 here,
    // and leaves red 3 and blue 0 to the loops below. In the first row `reds` is 0, so the row
    // above it is not asked for; the same goes for `blues` in the last row.
    if (reds > 0) subtract(planes.r.row(y), reds, {g1, g1 + 1, planes.g2.row(y - 1), g2}, top);
    if (blues > 0) subtract(planes.b.row(y) + 1, blues, {g2, g2 + 1, g1 + 1, planes.g1.row(y + 1) + 1}, top);
    // Red x sits at mosaic column 2x + 1 of row 2y, and blue x at column 2x of row 2y + 1.
    for (size_t x = reds; x < width; ++x) subtractExistingGreens(planes, 2 * x + 1, 2 * y, top);
    for (size_t x = 0; x < width - blues; ++x) subtractExistingGreens(planes, 2 * x, 2 * y + 1, top);
  });
}

void inverseInnerColorDifference(const BayerPlanes& planes, SampleDepth depth) {
  convertInnerColors(planes, depth, HWY_DYNAMIC_DISPATCH(addGreens));
}

void forwardInnerInterPlane(const BayerPlanes& planes, SampleDepth depth) {
  convertInnerColors(planes, depth, HWY_DYNAMIC_DISPATCH(subtractGreens));
}

}  // namespace k7z
#endif
