/*
 * Applies a 3x3 weighted filter to lightness and passes hue and saturation through unchanged. push
 * stores each row in a ring of three, and filter lines up the rows above, at and below the wanted
 * one for the vector kernel. A row can be filtered once the row below it is in, and before a
 * further push overwrites the row above. Beyond the picture's edge the extended mode sees a mirror
 * image and the simple mode sees black.
 */
#include "kernels/detail_filter.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/detail_filter.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// A grade record's positive weights sum to 5 at most, and its negative ones to -4, so 32 bits hold every sum.

template <int kBits>
HWY_INLINE Ints shiftTowardsZero(Ints v) {
  // A plain arithmetic shift rounds down, so negative values first get 2^kBits - 1 added. With one
  // bit, -3 becomes -2 and then -1, where the shift alone would give -2.
  return hn::ShiftRight<kBits>(v + (hn::BroadcastSignBit(v) & splatInt((1 << kBits) - 1)));
}

HWY_INLINE Ints limitToCode(Ints v) { return hn::Clamp(v, hn::Zero(kInts), splatInt(65535)); }

// Only a change that meets its limit is kept within 0..65535.
HWY_INLINE Ints detailFilterSimple(Ints lightness, Ints sum, const GradeParameterBlock& block) {
  // Together the two shifts divide by 4096 and round: weights that sum to 4096 over a flat area of
  // lightness L give 2L, then (2L + 1) / 2 = L.
  const Ints filtered = shiftTowardsZero<1>(shiftTowardsZero<11>(sum) + splatInt(1)), change = filtered - lightness;
  const Ints limited = hn::Clamp(change, splatInt(-block.detailLimitDown), splatInt(block.detailLimitUp));
  const Ints result = hn::IfThenElse(limited == change, filtered, limitToCode(lightness + limited));
  // Coring looks at the change before it was limited. With a coring of 50, a change of exactly 50
  // is discarded whole, while 51 passes, subject to the limits.
  return hn::IfThenElse(hn::Abs(change) > splatInt(block.detailCoring), result, lightness);
}

HWY_INLINE Ints detailFilterExtended(Ints lightness, Ints sum, const GradeParameterBlock& block) {
  // Here the weighted sum serves as the smoothed image, and the detail is what the pixel has
  // beyond it.
  const Ints detail = lightness - hn::ShiftRight<12>(sum + splatInt(2048));
  // Shrinks the detail towards 0 instead of switching it on at a threshold: with a coring of 4, 10
  // becomes 6 and 3 becomes 0.
  const Ints cored = detail - hn::Clamp(detail, splatInt(-block.detailCoring), splatInt(block.detailCoring));
  const Ints limited = hn::Clamp(cored, splatInt(-block.detailLimitDown), splatInt(block.detailLimitUp));
  // The factor is 0 at level 2048. Below that the detail is taken away, wholly at level 0 (-4096 /
  // 4096 = -1). Above it the smaller shift makes the gain steeper: level 4096 adds 4096 / 256 = 16
  // times the detail.
  const int shift = block.detailLevel >= 2048 ? 8 : 12;
  const Ints boost = limited * splatInt(2 * block.detailLevel - 4096) + splatInt(1 << (shift - 1));
  return limitToCode(lightness + hn::ShiftRightSame(boost, shift));
}

// `around` is the lightness of the row above, the row itself and the row below, each from one pixel to the left.
void filterLightness(PaintRow& row, std::array<const int32_t*, 3> around, const GradeParameterBlock& parameters) {
  const GradeParameterBlock block = parameters;  // A copy, which the stores cannot alias.
  const auto within = [](Ints v, GradeInterval range) HWY_ATTR { return liesWithin(v, range.low, range.high); };
  const size_t count = row.span.count;
  // Loads and stores are whole vectors, so the last step can reach up to kLanes - 1 columns past
  // count, and the buffers need room for that.
  for (size_t x = 0; x < count; x += kLanes) {
    Ints sum = hn::Zero(kInts);
    // The weights go row by row, which makes number 4 the pixel itself.
    for (size_t k = 0; k < 9; ++k) sum += splatInt(block.filterWeights[k]) * loadInts(around[k / 3] + x + k % 3);
    const Ints hue = loadInts(row[kHue] + x), lightness = loadInts(around[1] + x + 1);
    const auto selected = hn::And(hn::And(within(loadInts(row[kSaturation] + x), block.filterSatRange),
                                          within(lightness, block.filterLightRange)),
                                  hn::Or(within(hue, block.filterHueRangeA), within(hue, block.filterHueRangeB)));
    const Ints filtered = block.filterMode == DETAIL_FILTER_EXTENDED ? detailFilterExtended(lightness, sum, block)
                                                                     : detailFilterSimple(lightness, sum, block);
    storeInts(hn::IfThenElse(selected, filtered, lightness), row[kLightness] + x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(filterLightness);

void DetailFilter::push(const PaintRow& row) {
  const size_t count = row.span.count;
  Line& line = lines_[row.span.y % 3];
  for (size_t c = 0; c < 3; ++c) std::copy_n(row[c], count, line[c] + 1);
  firstColumn_ = row.span.x;

  // These two are read only where the row ends with the picture. A picture one pixel wide is its own mirror image.
  int32_t* const lightness = line[kLightness];
  // The mirror does not repeat the edge pixel. In a row of five, held in elements 1 to 5, element
  // 0 copies element 2 and element 6 copies element 4.
  const size_t inward = width_ > 1 ? 1 : 0;
  lightness[0] = mirrors() ? lightness[1 + inward] : 0;
  lightness[count + 1] = mirrors() ? lightness[count - inward] : 0;
}

const int32_t* DetailFilter::lightnessOfRow(ptrdiff_t y) const {
  static constexpr std::array<int32_t, Line::kCapacity> kBlack{};
  const auto last = static_cast<ptrdiff_t>(height_) - 1;
  if (y < 0 || y > last) {
    if (!mirrors()) return kBlack.data();
    // Row -1 becomes row 1 and row height_ becomes height_ - 2, both still in the ring at that
    // point. The clamp covers a picture of one row, which mirrors onto itself.
    y = std::clamp<ptrdiff_t>(y < 0 ? 1 : last - 1, 0, last);
  }
  return lines_[static_cast<size_t>(y) % 3][kLightness];
}

void DetailFilter::filter(PaintRow& out) const {
  // If the pushed row began at column 99 and the output begins at 100, this is 1: hue is copied
  // from element 2, and the lightness pointers start at element 1, the left neighbour.
  const size_t skipped = out.span.x - firstColumn_;
  const Line& line = lines_[out.span.y % 3];
  for (const size_t c : {kHue, kSaturation}) std::copy_n(line[c] + 1 + skipped, out.span.count, out[c]);
  const auto y = static_cast<ptrdiff_t>(out.span.y);
  const std::array around{lightnessOfRow(y - 1) + skipped, lightnessOfRow(y) + skipped,
                          lightnessOfRow(y + 1) + skipped};
  HWY_DYNAMIC_DISPATCH(filterLightness)(out, around, block_);
}

}  // namespace k7z
#endif
