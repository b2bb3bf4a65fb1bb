/*
 * An unsharp mask in two steps. blurFullGreen writes a 5x5 weighted mean into a second plane, and
 * sharpenFullGreen then changes the green in place by its distance from that blur. The blur must
 * therefore be complete before sharpening starts.
 */
#include "rawproc/filters/sharpen.h"

#include <algorithm>

#include "rawproc/filters/weighted_mean.h"
#include "runtime/numbers.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/filters/sharpen.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// With an amount of 2 and a threshold of 30, a sample of 1000 over a blur of 960 becomes 1000 + 2
// * 40 = 1080. A difference equal to the threshold changes nothing.
void sharpenRow(uint16_t* green, const uint16_t* blurred, size_t count, int32_t amount, int32_t threshold) {
  for (size_t x = 0; x < count; x += kLanes) {
    const Ints value = loadSamples(green + x), detail = value - loadSamples(blurred + x);
    const Ints boost = hn::IfThenElseZero(hn::Abs(detail) > splatInt(threshold), detail * splatInt(amount));
    storeSamples(value + boost, green + x, count - x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {
namespace {

HWY_EXPORT(sharpenRow);

// Coordinates are clamped for column x, so a run of more than one must keep 2 columns from both edges.
void blurRun(Plane<const uint16_t> green, const SquareKernel<5>& kernel, size_t x, size_t y, size_t count,
             uint16_t* out) {
  // Coordinates come in 2 too high, which keeps the unsigned arithmetic from wrapping below 0. For
  // a size of 10, 1 becomes 0 and 12 becomes 9.
  const auto clamped = [](size_t plusTwo, size_t size) { return std::clamp<size_t>(plusTwo, 2, size + 1) - 2; };
  std::array<Tap, 25> taps;
  for (size_t r = 0; r < 5; ++r) {
    for (size_t c = 0; c < 5; ++c)
      taps[5 * r + c] = {green.row(clamped(y + r, green.height)) + clamped(x + c, green.width), kernel[r][c]};
  }
  weightedMeanRow(taps, 1, out + x, count);
}

}  // namespace

void blurFullGreen(Plane<const uint16_t> green, const SquareKernel<5>& kernel, const SamplePlane& blurred) {
  const size_t width = green.width;
  forEachRow(green.height, [&](size_t y) {
    uint16_t* const out = blurred.row(y);
    std::copy_n(green.row(y), width, out);
    if (y == 0 || y + 1 == green.height || width < 3) return;
    // Columns 1 and width - 2 have taps beyond the edge, so each is a run of its own. At a width
    // of 3 they are the same column, written twice with the same result.
    blurRun(green, kernel, 1, y, 1, out);
    if (width > 4) blurRun(green, kernel, 2, y, width - 4, out);
    blurRun(green, kernel, width - 2, y, 1, out);
  });
}

void sharpenFullGreen(const SamplePlane& green, Plane<const uint16_t> blurred, int32_t amount, float threshold) {
  // Truncating loses nothing, as the differences are whole: above 127.5 and above 127 both mean
  // 128 or more.
  const auto codes = truncateTo<int32_t>(threshold * 255);
  forEachRow(green.height, [&](size_t y) {
    HWY_DYNAMIC_DISPATCH(sharpenRow)(green.row(y), blurred.row(y), green.width, amount, codes);
  });
}

}  // namespace k7z
#endif
