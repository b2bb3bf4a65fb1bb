/*
 * Turns a row of 16-bit samples into linear RGB and then evens out clipped highlights. Highway
 * includes the file again for each SIMD target, so the upper part is compiled several times, while
 * the part under HWY_ONCE is compiled once and forwards each public call to the version that suits
 * the running CPU. The loops advance by whole vectors, so the last step can reach past the pixel
 * count.
 */
#include "kernels/linear_rows.h"

#undef HWY_TARGET_INCLUDE
// Has to name this very file, because foreach_target.h includes it by this path for each target.
#define HWY_TARGET_INCLUDE "kernels/linear_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Undoes 32768 + (colour - green) / 2: with green 20000 and a difference of 33768, 20000 + 67536 -
// 65536 gives 22000. The clamp catches pairs that lead outside 16 bits.
HWY_INLINE Ints addGreen(Ints difference, Ints green) {
  return hn::Clamp(green + difference + difference - splatInt(65536), hn::Zero(kInts), splatInt(65535));
}

void linearizeRow(const SampleRow& samples, SampleForm form, RgbRow& out) {
  const Linearizer linearize(form.encoding);
  const auto [reds, greens, blues] = samples.channels;
  const size_t count = samples.span.count;
  out.span = samples.span;
  for (size_t x = 0; x < count; x += kLanes) {
    const Ints r = loadSamples(reds + x), g = loadSamples(greens + x), b = loadSamples(blues + x);
    storeFloats(linearize(form.colorDifferences ? addGreen(r, g) : r), out[0] + x);
    storeFloats(linearize(g), out[1] + x);
    storeFloats(linearize(form.colorDifferences ? addGreen(b, g) : b), out[2] + x);
  }
}

void balanceClippedChannels(RgbRow& row, const Vec3& clipLevels) {
  const Floats topR = splat(65535 * clipLevels[0]), topG = splat(65535 * clipLevels[1]),
               topB = splat(65535 * clipLevels[2]);
  transformPixels(row, [&](Floats& r, Floats& g, Floats& b) HWY_ATTR {
    const auto clipped = hn::Or(hn::Or(r > topR, g > topG), b > topB);
    // Saves the divisions for the common vector without a clipped pixel; the selections below
    // would leave such pixels alone anyway.
    if (hn::AllFalse(kFloats, clipped)) return;
    // The largest ratio of a channel to its limit, above 1 wherever a pixel is clipped. With
    // limits 60000, 50000, 40000 and a pixel of 66000, 40000, 20000 it is 1.1, and the pixel
    // becomes 66000, 44000, 22000.
    const Floats excess = maxOf(r / topR, g / topG, b / topB);
    r = hn::IfThenElse(clipped, hn::Min(r, topR) * excess, r);
    g = hn::IfThenElse(clipped, hn::Min(g, topG) * excess, g);
    b = hn::IfThenElse(clipped, hn::Min(b, topB) * excess, b);
  });
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(linearizeRow);
HWY_EXPORT(balanceClippedChannels);

void linearizeRow(const SampleRow& samples, SampleForm form, RgbRow& out) {
  HWY_DYNAMIC_DISPATCH(linearizeRow)(samples, form, out);
}

void balanceClippedChannels(RgbRow& row, const Vec3& clipLevels) {
  HWY_DYNAMIC_DISPATCH(balanceClippedChannels)(row, clipLevels);
}

}  // namespace k7z
#endif
