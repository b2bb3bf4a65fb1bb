/*
 * Searches each row for samples that stand out from their eight neighbours, a vector at a time,
 * and replaces them one by one. Each replacement changes what later samples see, so a plane's rows
 * must run in order, and only the four planes are independent of each other.
 */
#include "rawproc/planes/hot_pixels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/planes/hot_pixels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

void suppressHotPixelsInRow(const uint16_t* above, uint16_t* row, const uint16_t* below, size_t width, float strength) {
  for (size_t x = 1; x + 1 < width;) {
    const Ints nw = loadSamples(above + x - 1), n = loadSamples(above + x), ne = loadSamples(above + x + 1);
    const Ints w = loadSamples(row + x - 1), centre = loadSamples(row + x), e = loadSamples(row + x + 1);
    const Ints sw = loadSamples(below + x - 1), s = loadSamples(below + x), se = loadSamples(below + x + 1);
    const Ints mean = hn::ShiftRight<3>(((nw + n) + (ne + w)) + ((e + sw) + (s + se)));
    const Ints most = maxOf(nw, n, ne, w, e, sw, s, se), least = minOf(nw, n, ne, w, e, sw, s, se);
    const Floats spread = toFloats(hn::Max(most - mean, mean - least));
    // With neighbours from 96 to 104 and a mean of 100, the spread is 4, so at strength 10 a
    // centre above 140 is an outlier. Where all neighbours are equal the spread is 0, and the
    // sample stays.
    const auto outlier = hn::And(spread > hn::Zero(kFloats), toFloats(centre - mean) > spread * splat(strength));
    // From strength 1 up, an outlier is above every neighbour anyway. The test against the largest
    // matters for lower strengths.
    const intptr_t hot = hn::FindFirstTrue(kInts, hn::AndNot(centre < most, hn::RebindMask(kInts, outlier)));
    if (hot < 0) {
      x += kLanes;
      continue;
    }
    // The lanes after the first hot one were judged with its old value, so the search resumes there.
    x += static_cast<size_t>(hot);
    // The last vector can reach past the inner samples, so a hit there is dropped and the loop
    // ends.
    if (x + 1 < width) row[x] = static_cast<uint16_t>(hn::ExtractLane(mean, static_cast<size_t>(hot)));
    ++x;
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(suppressHotPixelsInRow);

void suppressHotPixels(const BayerPlanes& planes, int32_t strength) {
  forEachItem(4, [&](size_t i) {
    const SamplePlane plane = planes.all()[i];
    const auto suppress = HWY_DYNAMIC_DISPATCH(suppressHotPixelsInRow);
    // The first and last row lack a neighbour above or below. Writing the bound as y + 1 keeps a
    // height of 0 from wrapping.
    for (size_t y = 1; y + 1 < plane.height; ++y)
      suppress(plane.row(y - 1), plane.row(y), plane.row(y + 1), plane.width, static_cast<float>(strength));
  });
}

}  // namespace k7z
#endif
