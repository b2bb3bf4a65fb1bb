/*
 * Replaces blown highlights with the colour found around them, in two passes over the image. The
 * first stores the samples and flags the clipped pixels, and BorderColors turns both into a map of
 * border colours. That map needs the whole image, so only the second pass can blend the rows and
 * hand them to the receiver. Images too narrow for the map are just linearised.
 */
#include "rawproc/highlights/highlight_reconstructor.h"

#include <algorithm>

#include "rawproc/highlights/border_colors.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/highlights/highlight_reconstructor.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// In 16-bit codes at a white level of 1: where a channel counts as clipped, and where it is replaced altogether.
constexpr float kClipScale = 60000;
constexpr float kHighlightScale = 65000;

constexpr float kLeastDivisor = 0.0001f;

// A pixel is flagged as soon as one channel is above its limit. At a white level of 0.5 that limit
// is 30000.
void markClipped(const RgbRow& row, const Vec3& whiteLevels, uint8_t* flags) {
  const Vec3 limits = whiteLevels * kClipScale;
  const hn::Rebind<uint8_t, IntTag> bytes;
  const size_t count = row.span.count;
  for (size_t x = 0; x < count; x += kLanes) {
    const auto above = [&](size_t c) HWY_ATTR { return loadFloats(row[c] + x) > splat(limits[c]); };
    const auto clipped = hn::RebindMask(kInts, hn::Or(hn::Or(above(0), above(1)), above(2)));
    hn::StoreU(hn::DemoteTo(bytes, hn::IfThenElseZero(clipped, splatInt(1))), bytes, flags + x);
  }
}

using Pixels = std::array<Floats, 3>;

HWY_INLINE Floats largestOf(const Pixels& v) { return maxOf(v[0], v[1], v[2]); }
HWY_INLINE Floats leastOf(const Pixels& v) { return minOf(v[0], v[1], v[2]); }

// The colour of the borders, as bright as the pixels. Far from any border it is their own, cut off at `ceiling`.
HWY_INLINE Pixels replacementOf(const Pixels& pixels, const BorderColors::Row& borders, size_t x, float ceiling,
                                float cellCount) {
  // Dividing by the least channel and the cell count keeps the pixel's own colour faint beside the
  // border sums. For 200, 100 and 400 with 1000 cells it adds 0.002, 0.001 and 0.004. A pixel with
  // a channel at 0 adds nothing.
  const Floats divisor = hn::Min(leastOf(pixels), splat(ceiling)) * splat(cellCount);
  const Floats ownWeight = hn::IfThenElseZero(divisor > hn::Zero(kFloats), splat(1.0f) / divisor);
  Pixels color;
  for (size_t c = 0; c < 3; ++c) {
    const Floats border = hn::MulAdd(loadFloats(borders.above[c] + x), splat(1 - borders.share),
                                     loadFloats(borders.below[c] + x) * splat(borders.share));
    color[c] = hn::MulAdd(hn::Min(pixels[c], splat(ceiling)), ownWeight, border);
  }
  const Floats peak = largestOf(color);
  // Brings the largest channel to that of the pixel. A peak near 0 is not divided by.
  const Floats scale = hn::IfThenElse(peak > splat(kLeastDivisor), largestOf(pixels) / peak, splat(1.0f));
  return {color[0] * scale, color[1] * scale, color[2] * scale};
}

// Rewrites the row, and stores the share of each pixel that was replaced.
void blendHighlights(RgbRow& row, const Vec3& whiteLevels, const BorderColors& borderColors, float* weights) {
  // The ramp starts where a channel reaches this share of its own highlight level, and ends at the
  // full level. With a least white level of 0.6, a channel at 0.8 of its level is halfway, and
  // squaring makes the weight 0.25.
  const float white = whiteLevels.min();
  const Vec3 toLevel = Vec3::all(1) / (whiteLevels * kHighlightScale);
  const BorderColors::Row borders = borderColors.row(row.span);
  const auto cellCount = static_cast<float>(borderColors.cellCount());
  const Floats zero = hn::Zero(kFloats), one = splat(1.0f);
  const size_t count = row.span.count;
  for (size_t x = 0; x < count; x += kLanes) {
    const Pixels pixels = {loadFloats(row[0] + x), loadFloats(row[1] + x), loadFloats(row[2] + x)};
    const Floats excess =
        maxOf(pixels[0] * splat(toLevel[0]), pixels[1] * splat(toLevel[1]), pixels[2] * splat(toLevel[2])) -
        splat(white);
    const auto bright = excess > zero;
    if (hn::AllFalse(kFloats, bright)) {
      // The weights must be written here too, or the mask would keep whatever the memory held.
      storeFloats(zero, weights + x);
      continue;
    }
    // With a least level of 1 or more the ramp has no length, so bright pixels are replaced
    // outright.
    const Floats ramp = white < 1 ? clampTo(excess / splat(1 - white), 1) : hn::IfThenElseZero(bright, one);
    const Floats weight = ramp * ramp;
    storeFloats(weight, weights + x);

    Pixels mixed = replacementOf(pixels, borders, x, kHighlightScale * white, cellCount);
    for (size_t c = 0; c < 3; ++c) mixed[c] = hn::MulAdd(weight, mixed[c], (one - weight) * pixels[c]);
    const Floats brightness = largestOf(mixed) + leastOf(mixed);
    // Restores the sum of the largest and least channel. If that was 100000 and mixing left 80000,
    // all channels grow by 1.25.
    const Floats scale = (largestOf(pixels) + leastOf(pixels)) / brightness;
    // Other pixels in the vector keep their exact values, and a brightness near 0 is not used as a
    // divisor.
    const auto changes = hn::And(bright, brightness > splat(kLeastDivisor));
    for (size_t c = 0; c < 3; ++c) storeFloats(hn::IfThenElse(changes, mixed[c] * scale, pixels[c]), row[c] + x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(markClipped);
HWY_EXPORT(blendHighlights);

// Returns false, before anything is received, if the blend map has another size than the image or
// the first pass does not complete.
bool HighlightReconstructor::reconstruct(const ImageSource& image, SampleForm form, const Vec3& whiteLevels,
                                         Receiver receive) {
  const ImageSize size = image.size();
  if (size != sizeOf(blendMap_)) return false;
  // Must come before BorderColors is built, whose cell size would be 0 here.
  if (size.width < BorderColors::kColumns) return passThrough(image, form, receive);

  // Linearising the samples twice costs less than carrying floats to memory and back.
  const RgbWorkPlanes<uint16_t> samples(size);
  const WorkPlane<uint8_t> clipped(size);
  const bool stored = forEachSampleRow(image, [&](const SampleRow& piece, RgbRow& row) {
    const auto [x, y, count] = piece.span;
    for (size_t c = 0; c < 3; ++c) std::copy_n(piece.channels[c], count, samples[c].row(y) + x);
    linearizeRow(piece, form, row);
    HWY_DYNAMIC_DISPATCH(markClipped)(row, whiteLevels, clipped.row(y) + x);
  });
  if (!stored) return false;

  const RgbPlanes planes = samples;
  const BorderColors borders(planes, form, clipped);
  return forEachTile(size, [&](const Tile& tile) {
    RgbRow row;
    float unwanted[RgbRow::kCapacity];
    for (size_t y = tile.top; y < tile.bottom; ++y) {
      linearizeRow(rowOf(planes, {tile.left, y, tile.width()}), form, row);
      // blendHighlights stores weights in any case, so without a mask they go to a scratch row.
      float* const weights = recordMask_ ? blendMap_.row(y) + tile.left : unwanted;
      HWY_DYNAMIC_DISPATCH(blendHighlights)(row, whiteLevels, borders, weights);
      receive(row);
    }
  });
}

// Nothing is replaced, so a recorded mask is filled with zeros.
bool HighlightReconstructor::passThrough(const ImageSource& image, SampleForm form, Receiver receive) {
  return forEachSampleRow(image, [&](const SampleRow& piece, RgbRow& row) {
    linearizeRow(piece, form, row);
    if (recordMask_) std::fill_n(blendMap_.row(row.span.y) + row.span.x, row.span.count, 0.0f);
    receive(row);
  });
}

}  // namespace k7z
#endif
