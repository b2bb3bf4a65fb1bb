/*
 * Compares HighlightReconstructor with a plain model and checks a simple scene by eye-level rules.
 * The model first gathers the colours of unclipped pixels that touch clipped ones and spreads them
 * over a coarse grid of about 128 columns. Then it mixes into each pixel the colour interpolated
 * from that grid, the more so the nearer the pixel is to clipping, and restores its brightness.
 * The mixing weight is what the blend map must hold.
 */
#include "rawproc/highlights/highlight_reconstructor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "grid_planes.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

using Color = Triple<double>;

struct Reconstruction {
  RgbGrids pixels;
  Grid weights;
};

Color colorAt(const RgbGrids& image, int x, int y) { return {image[0](x, y), image[1](x, y), image[2](x, y)}; }

Reconstruction reconstruct(const RgbGrids& image, const Vec3& white) {
  const auto planes = planesOf(image);
  // Comes before the reconstructor is built, so that blocks it takes from the pool hold junk, and
  // a read before the first write shows up.
  BufferPool::fillIdleBlocks(0x7F);
  HighlightReconstructor reconstructor(sizeOf(planes[0]));
  // No 16-bit sample is -1, so a pixel that no row delivers stands out.
  RgbGrids pixels = rgbGrids(image[0].width(), image[0].height(), [](int, int, int) { return -1; });
  EXPECT_TRUE(reconstructor.reconstruct(PlaneSource(planes[0], planes[1], planes[2]), {}, white, [&](RgbRow& row) {
    for (size_t c = 0; c < 3; ++c)
      for (size_t i = 0; i < row.span.count; ++i) pixels[c](int(row.span.x + i), int(row.span.y)) = row[c][i];
  }));
  // The map is copied into a Grid here, while the reconstructor still exists.
  return {pixels, gridOf(reconstructor.blendMap())};
}

RgbGrids modelBorderSums(const RgbGrids& image, const Color& white) {
  // Needs a width of at least 128, or cell is 0 and the divisions below fail. A picture of 643 by
  // 39 has cells of 5, 129 columns and 8 rows.
  const int width = image[0].width(), height = image[0].height(), cell = width / 128;
  const int columns = width / cell + 1, rows = height / cell + 1;
  const double blurWidth = std::hypot(columns, rows) / 8;
  const auto clipped = [&](int x, int y) { return (colorAt(image, x, y) / white).max() > 60000; };
  // Takes every second pixel, counted afresh from the start of a cell; the first cell starts at 2
  // because of the margin. With cells of 5 that gives 2, 4, then 5, 7, 9, then 10, 12, 14.
  const auto sampled = [&](int i) { return (i - std::max(i / cell * cell, 2)) % 2 == 0; };
  RgbGrids sums = rgbGrids(columns, rows, [](int, int, int) { return 0; });
  for (int y = 2; y < height - 2; ++y) {
    for (int x = 2; x < width - 2; ++x) {
      bool touches = false;
      for (int i = 0; i < 9; ++i) touches |= clipped(x + i % 3 - 1, y + i / 3 - 1);
      // Only unclipped pixels with a clipped one among their eight neighbours count, as these
      // still show the true colour beside a highlight.
      if (!sampled(x) || !sampled(y) || clipped(x, y) || !touches) continue;
      for (int i = 0; i < columns * rows; ++i) {
        const double distance = std::hypot(i % columns - x / cell, i / columns - y / cell);
        const double weight = std::exp(-distance * distance / blurWidth);
        for (int c = 0; c < 3; ++c) sums[c](i % columns, i / columns) += weight * image[c](x, y);
      }
    }
  }
  return sums;
}

Reconstruction model(const RgbGrids& image, const Color& white) {
  const int width = image[0].width(), height = image[0].height(), cell = width / 128;
  const RgbGrids sums = modelBorderSums(image, white);
  Reconstruction result = {image, image[0]};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Color pixel = colorAt(image, x, y);
      const double level = (pixel / white).max() / 65000, m = white.min();
      // The weight rises from the level where the weakest channel clips: with m = 0.6, a level of
      // 0.8 gives (0.2 / 0.4)^2 = 0.25. At m = 1 that would divide by 0, so it becomes a plain
      // step.
      const double weight = m < 1 ? std::pow(std::clamp((level - m) / (1 - m), 0.0, 1.0), 2) : level > m;
      Color color = pixel.map([&](double v) { return std::min(v, 65000 * m); });
      // The pixel's own colour goes in scaled so that its smallest channel is 1 / (number of
      // cells), little enough to decide only where the border sums have faded out. A channel at 0
      // cannot be scaled to 1, hence the other branch.
      color = color.min() > 0 ? color / (color.min() * (width / cell) * (height / cell)) : Color();
      // Grid points sit at the centres of cells: with cells of 5, x = 7 gives 0.9, nine tenths of
      // point 1 and one tenth of point 0. The first half cell takes point 0 alone.
      const double gx = std::max(0.0, 1.0 * x / cell - 0.5), gy = std::max(0.0, 1.0 * y / cell - 0.5);
      for (int c = 0; c < 3; ++c) {
        const auto along = [&](int row) {
          return std::lerp(sums[c].clamped(int(gx), row), sums[c].clamped(int(gx) + 1, row), gx - int(gx));
        };
        color[c] += std::lerp(along(int(gy)), along(int(gy) + 1), gy - int(gy));
      }
      if (color.max() > 0.0001) color = color * (pixel.max() / color.max());
      color = pixel * (1 - weight) + color * weight;
      const double brightness = color.max() + color.min();
      // Mixing shifts the brightness, so the sum of the largest and smallest channel is brought
      // back to that of the pixel. Near black there is nothing to divide by and the pixel stays.
      color = brightness > 0.0001 ? color * ((pixel.max() + pixel.min()) / brightness) : pixel;
      for (int c = 0; c < 3; ++c) result.pixels[c](x, y) = color[c];
      result.weights(x, y) = weight;
    }
  }
  return result;
}

// Clipped blocks, one in the last corner, on a background that changes colour and has no blue in places.
RgbGrids blocks(int width, int height, const Vec3& white) {
  return rgbGrids(width, height, [&](int x, int y, int c) -> double {
    if ((x % 90 > 70 && y % 20 > 10) || (x > width - 9 && y > height - 6)) return std::floor(65500 * white[c]);
    if (c == 2 && x % 90 > 55 && y < 8) return 0;
    // Peaks at 56999 + 1999 = 58998 times white, just under the 60000 that counts as clipped.
    return std::floor(white[c] * ((x * (c + 1) * 97 + y * 400) % 57000 + noiseAt(x, y, 2000, c)));
  });
}

TEST(HighlightReconstructor, MatchesAPlainModel) {
  struct Case {
    int width, height;
    Vec3 white;
  };
  // The last rows and columns of the first size lie beyond the last point of the grid.
  for (const Case& test : {Case{643, 39, {0.9f, 0.6f, 1}}, Case{131, 24, {0.5f, 0.7f, 1}}, Case{390, 30, {1, 1, 1}}}) {
    const RgbGrids image = blocks(test.width, test.height, test.white);
    const Reconstruction expected = model(image, Color(test.white));
    forEachSimdTarget([&](const char* target) {
      SCOPED_TRACE(target + (" " + std::to_string(test.width)));
      const Reconstruction result = reconstruct(image, test.white);
      EXPECT_LE(largestDifference(result.pixels, expected.pixels), 1);
      EXPECT_LE(largestDifference(result.weights, expected.weights), 1e-5);
    });
  }
}

TEST(HighlightReconstructor, AClippedDiscTakesTheColourAroundItAndTheRestStays) {
  const Vec3 white = {0.9f, 0.6f, 1};
  const Color surround = {30000, 15000, 8000};
  const auto inDisc = [](int x, int y) { return std::hypot(x - 300, y - 140) < 30; };
  const RgbGrids image =
      rgbGrids(640, 300, [&](int x, int y, int c) { return inDisc(x, y) ? int(65535 * white[c]) : surround[c]; });
  const Reconstruction result = reconstruct(image, white);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Color pixel = colorAt(result.pixels, x, y), gains = pixel / surround;
      // The surround reaches 30000 / 0.9 / 65000, about 0.51, which is below the smallest white of
      // 0.6, so its weight is exactly 0. The disc lies above 65000 and gets exactly 1.
      ASSERT_EQ(result.weights(x, y), inDisc(x, y));
      ASSERT_TRUE(inDisc(x, y) ? gains.max() < 1.05 * gains.min() : pixel == surround) << x << ", " << y;
    }
  }
}

// Below 128 columns a cell would be 0 pixels wide, so there is no grid to work with.
TEST(HighlightReconstructor, ANarrowImagePassesUnchangedWithAnEmptyMap) {
  const RgbGrids image = blocks(127, 20, {1, 0.5f, 1});
  const Reconstruction result = reconstruct(image, {1, 0.5f, 1});
  EXPECT_EQ(largestDifference(result.pixels, image), 0);
  EXPECT_EQ(largestDifference(result.weights, Grid(127, 20, [](int, int) { return 0; })), 0);
}

}  // namespace
}  // namespace k7z::test
