/*
 * Blurs a plane of floats with a Gaussian in two passes, along the rows and then down the columns.
 * Tiles are cut into strips of at most kStripWidth columns; a flat strip is simply filled, and any
 * other goes through scratch rows that also cover the taps' radius above and below it. One
 * convolve serves both passes, with a step of 1 or of a whole scratch row. Samples beyond the
 * plane's edges are mirrored.
 */
#include "rawproc/dual/gaussian_blur.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "rawproc/filters/gaussian.h"
#include "rawproc/filters/mirror.h"
#include "runtime/buffer_pool.h"
#include "runtime/numbers.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/dual/gaussian_blur.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Enough sums at once to hide the latency of the multiply-add.
constexpr size_t kVectors = 4;

// out[x] is the weighted sum of in[x], in[x + step], ... The taps are symmetric. Makes one row of a strip.
void convolve(const float* in, size_t step, std::span<const float> taps, float* out) {
  // `in` points at the first sample under the taps, not the middle one. With a radius of 1 and a
  // step of 1, out[0] is taps[1] * in[1] + taps[0] * (in[0] + in[2]), so each outer tap is
  // multiplied once for two samples.
  const size_t radius = taps.size() / 2;
  for (size_t x = 0; x < GaussianBlurJob::kStripWidth; x += kVectors * kLanes) {
    const float *near = in + x, *far = near + 2 * radius * step;
    Floats sums[kVectors];
    for (size_t v = 0; v < kVectors; ++v) sums[v] = splat(taps[radius]) * loadFloats(near + radius * step + v * kLanes);
    for (size_t k = 0; k < radius; ++k, near += step, far -= step) {
      for (size_t v = 0; v < kVectors; ++v)
        sums[v] = hn::MulAdd(splat(taps[k]), loadFloats(near + v * kLanes) + loadFloats(far + v * kLanes), sums[v]);
    }
    for (size_t v = 0; v < kVectors; ++v) storeFloats(sums[v], out + x + v * kLanes);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(convolve);

namespace {

// The row from column first - radius on, as long as `line`. It is copied there only if it passes an edge.
const float* mirroredPiece(const float* row, size_t width, size_t first, size_t radius, std::span<float> line) {
  // line[begin] to line[end - 1] lie inside the row. With `first` 0 and a radius of 3, begin is 3
  // and line[0] stands for column -3. `first` must be a column of the plane.
  const size_t begin = radius - std::min(first, radius), end = std::min(line.size(), width + radius - first);
  if (begin == 0 && end == line.size()) return row + (first - radius);
  const auto beyondEdge = [&](size_t i) { return row[mirrored(static_cast<ptrdiff_t>(first + i - radius), width)]; };
  for (size_t i = 0; i < begin; ++i) line[i] = beyondEdge(i);
  std::copy_n(row + (first + begin - radius), end - begin, &line[begin]);
  for (size_t i = end; i < line.size(); ++i) line[i] = beyondEdge(i);
  return line.data();
}

bool isFlat(Plane<const float> plane, const Tile& area) {
  const float* const first = plane.row(area.top) + area.left;
  // Comparing the row with itself moved by one sample shows that all its samples have the same
  // bits; the other rows then need only match this one. 0 and -0 count as different, which merely
  // costs the shortcut.
  if (std::memcmp(first, first + 1, (area.width() - 1) * sizeof(float)) != 0) return false;
  for (size_t y = area.top + 1; y < area.bottom; ++y)
    if (std::memcmp(first, plane.row(y) + area.left, area.width() * sizeof(float)) != 0) return false;
  return true;
}

}  // namespace

GaussianBlurJob::GaussianBlurJob(float sigma) : taps_{1} {
  // Written so that NaN also returns here. The single tap of 1 then stays, and the blur is a copy.
  if (!(sigma >= 0.0001f)) return;
  // The radius is sigma + 1 cut to an integer: a sigma of 2.5 gives 3, and so 7 taps.
  taps_.resize(2 * truncateTo<size_t>(sigma + 1) + 1);
  buildNormalizedGaussianTaps(taps_, sigma);
}

void GaussianBlurJob::blurTile(Plane<const float> in, const Tile& tile, Plane<float> out) const {
  for (size_t left = tile.left; left < tile.right; left += kStripWidth)
    blurStrip(in, {left, tile.top, std::min(left + kStripWidth, tile.right), tile.bottom}, out);
}

void GaussianBlurJob::blurStrip(Plane<const float> in, const Tile& strip, Plane<float> out) const {
  const size_t radius = taps_.size() / 2;
  // Masks are 0 or 1 nearly everywhere.
  if (isFlat(in, strip.grown(radius, sizeOf(in)))) {
    // The taps add up to 1, so where all samples within their reach are equal the result is that
    // same value.
    for (size_t y = strip.top; y < strip.bottom; ++y)
      std::fill_n(out.row(y) + strip.left, strip.width(), in.row(strip.top)[strip.left]);
    return;
  }

  // Scratch row i holds plane row strip.top + i - radius, blurred sideways. The extra line at the
  // end is the mirrored input of the first pass and then the output of the second.
  const size_t rowCount = strip.height() + 2 * radius, lineLength = kStripWidth + 2 * radius;
  const PooledArray<float> scratch(rowCount * kStripWidth + lineLength);
  const Plane<float> rows = {scratch.data(), kStripWidth, rowCount, kStripWidth};
  const std::span<float> line = scratch.span().last(lineLength);
  for (size_t i = 0; i < rowCount; ++i) {
    const float* const row = in.row(mirrored(static_cast<ptrdiff_t>(strip.top + i - radius), in.height));
    HWY_DYNAMIC_DISPATCH(convolve)(mirroredPiece(row, in.width, strip.left, radius, line), 1, taps_, rows.row(i));
  }
  for (size_t i = 0; i < strip.height(); ++i) {
    // convolve makes a full kStripWidth samples, however narrow the strip is. Going through `line`
    // keeps the surplus out of the neighbouring pixels of `out`.
    HWY_DYNAMIC_DISPATCH(convolve)(rows.row(i), rows.stride, taps_, line.data());
    std::copy_n(line.data(), strip.width(), out.row(strip.top + i) + strip.left);
  }
}

// `in` and `out` must not overlap, because each tile also reads input that belongs to its
// neighbours.
bool GaussianBlurJob::blur(Plane<const float> in, Plane<float> out) const {
  return forEachTile(sizeOf(in), [&](const Tile& tile) { blurTile(in, tile, out); });
}

}  // namespace k7z
#endif
