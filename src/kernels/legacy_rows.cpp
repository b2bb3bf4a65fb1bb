/*
 * Turns rows of 12-bit samples into light and, later, light into lookup-table indices.
 * linearizeTwelveBitRow undoes the difference coding and squares the samples, desaturateHighlights
 * can then lower bright channels in place, and toTableIndices applies the colour matrix and
 * produces integer codes. The loops work in whole vectors, so the row buffers need room beyond the
 * pixel count.
 */
#include "kernels/legacy_rows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/legacy_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// 65535 (sample / 4095)^2. The large term is exact, so the sum is the rounded value that a table would hold.
HWY_INLINE Floats squareTwelveBits(Ints samples) {
  // Splits the factor 65535 / 4095^2 into 1/256 and a small rest. The square stays below 2^24, so
  // a float holds it exactly, and dividing by 256 loses nothing. For 4095 the parts are about
  // 65504 and 31.
  constexpr auto kExcess = static_cast<float>(65535.0 / (4095 * 4095) - 1.0 / 256);
  const Floats v = toFloats(hn::Clamp(samples, hn::Zero(kInts), splatInt(4095))), square = v * v;
  return square * splat(1.0f / 256) + square * splat(kExcess);
}

void linearizeTwelveBitRow(const SampleRow& samples, TwelveBitForm form, RgbRow& out) {
  const int shift = form == TwelveBitForm::kWideDifferences ? 4 : 0;
  const Ints twiceMid = splatInt(4096 << shift);
  const auto channels = samples.channels;
  const size_t count = samples.span.count;
  out.span = samples.span;
  for (size_t x = 0; x < count; x += kLanes) {
    const Ints green = loadSamples(channels[1] + x);
    storeFloats(squareTwelveBits(hn::ShiftRightSame(green, shift)), out[1] + x);
    for (const size_t c : {0, 2}) {
      Ints color = loadSamples(channels[c] + x);
      // Undoes the halved difference: green 1000 and red 1200 are stored as 1000 and 2148, and
      // 1000 + 2 * 2148 - 4096 = 1200. Wide samples are shifted down only after this, so their
      // extra four bits take part. Results out of range are clamped when squared.
      if (form != TwelveBitForm::kPlain) color = green + color + color - twiceMid;
      storeFloats(squareTwelveBits(hn::ShiftRightSame(color, shift)), out[c] + x);
    }
  }
}

void desaturateHighlights(RgbRow& row, const Vec3& clipLevels, float weight) {
  const Floats kept = splat(1 - weight), moved = splat(weight);
  const size_t count = row.span.count;
  for (size_t c = 0; c < 3; ++c) {
    const Floats clip = splat(clipLevels[c]);
    for (size_t x = 0; x < count; x += kLanes) {
      // With a weight of 0.25 and a clip level of 50000, 60000 becomes 45000 + 12500 = 57500.
      // Below the level both terms use v, which comes back but for rounding.
      const Floats v = loadFloats(row[c] + x);
      storeFloats(kept * v + moved * hn::Min(v, clip), row[c] + x);
    }
  }
}

void toTableIndices(const RgbRow& row, const AffineMatrix& matrix, int droppedBits, RowBuffer<uint16_t>& indices) {
  const size_t count = row.span.count;
  for (size_t c = 0; c < 3; ++c) {
    const Floats ofRed = splat(matrix.linear[c][0]), ofGreen = splat(matrix.linear[c][1]),
                 ofBlue = splat(matrix.linear[c][2]), offset = splat(matrix.offset[c]);
    for (size_t x = 0; x < count; x += kLanes) {
      const Floats v =
          ofRed * loadFloats(row[0] + x) + ofGreen * loadFloats(row[1] + x) + ofBlue * loadFloats(row[2] + x) + offset;
      // Rounding comes before the shift and can change the index: with four bits dropped, 15.6
      // becomes 16 and so entry 1, not 0.
      storeSamples(hn::ShiftRightSame(roundToSample(v), droppedBits), indices[c] + x);
    }
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

// Each export is a table of the versions built for the different instruction sets. The wrappers
// below pick the one that suits the processor at run time.
HWY_EXPORT(linearizeTwelveBitRow);
HWY_EXPORT(desaturateHighlights);
HWY_EXPORT(toTableIndices);

void linearizeTwelveBitRow(const SampleRow& samples, TwelveBitForm form, RgbRow& out) {
  HWY_DYNAMIC_DISPATCH(linearizeTwelveBitRow)(samples, form, out);
}
void desaturateHighlights(RgbRow& row, const Vec3& clipLevels, float weight) {
  HWY_DYNAMIC_DISPATCH(desaturateHighlights)(row, clipLevels, weight);
}
void toTableIndices(const RgbRow& row, const AffineMatrix& matrix, int droppedBits, RowBuffer<uint16_t>& indices) {
  HWY_DYNAMIC_DISPATCH(toTableIndices)(row, matrix, droppedBits, indices);
}

}  // namespace k7z
#endif
