/*
 * Compares the blur, the pyramid and threshold blends and the whole dual exposure blender with
 * plain models in doubles. modelBlur and modelLevels are the base: the motion mask is made of
 * blurs, and the trail test chains mask and blends in the blender's order. The last test instead
 * builds its reference from the library's own steps, run over the whole frame, and demands
 * identical samples.
 */
#include "rawproc/dual/dual_exposure_blender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "grid_planes.h"
#include "rawproc/dual/gaussian_blur.h"
#include "rawproc/dual/motion_mask.h"
#include "rawproc/dual/pyramid_blend.h"
#include "rawproc/dual/threshold_blend.h"
#include "runtime/job_engine.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

Grid like(const Grid& shape, const Grid::Function& value) { return {shape.width(), shape.height(), value}; }

// The kernel ends at int(sigma + 1), so sigma 2 reaches 3 pixels, and is divided by its own sum.
// Positions past an edge are reflected about the edge pixel, which isn't repeated: at length 5,
// both -2 and 6 give 2. The clamp catches reflections that overshoot a picture smaller than the
// radius.
Grid modelBlur(const Grid& in, double sigma) {
  const int radius = static_cast<int>(sigma + 1);
  const auto blurAt = [&](int centre, int length, const auto& sample) {
    double sum = 0, weights = 0;
    for (int k = -radius; k <= radius; ++k) {
      const double weight = std::exp(-k * k / (2 * sigma * sigma));
      const int i = centre + k, last = length - 1;
      sum += weight * sample(std::clamp(i > last ? 2 * last - i : std::abs(i), 0, last));
      weights += weight;
    }
    return sum / weights;
  };
  const Grid rows = like(in, [&](int x, int y) { return blurAt(x, in.width(), [&](int i) { return in(i, y); }); });
  return like(in, [&](int x, int y) { return blurAt(y, in.height(), [&](int i) { return rows(x, i); }); });
}

constexpr double kKernel[] = {0.05, 0.25, 0.4, 0.25, 0.05};

// Sizes round up, so 5 gives 3 and an odd last column keeps a coarse sample of its own.
Grid reduce(const Grid& fine) {
  return {(fine.width() + 1) / 2, (fine.height() + 1) / 2, [&](int x, int y) {
            double sum = 0;
            for (int i = 0; i < 25; ++i)
              sum += kKernel[i % 5] * kKernel[i / 5] * fine.clamped(2 * x + i % 5 - 2, 2 * y + i / 5 - 2);
            return sum;
          }};
}

// Starting at x % 2 keeps x + m - 2 even, so the halving is exact below zero too. The weights used
// along one axis sum to 0.5, for even and odd positions alike, hence the factor 4.
double expandAt(const Grid& coarse, int x, int y) {
  double sum = 0;
  for (int m = x % 2; m < 5; m += 2)
    for (int n = y % 2; n < 5; n += 2)
      sum += 4 * kKernel[m] * kKernel[n] * coarse.clamped((x + m - 2) / 2, (y + n - 2) / 2);
  return sum;
}

// The textbook form: each image's band, mixed, on top of the blend of the coarser bands.
Grid modelLevels(const Grid& a, const Grid& b, const Grid& mask, int levels) {
  // The coarsest level is a plain mix, where mask 0 gives a and 1 gives b.
  if (levels == 1) return like(a, [&](int x, int y) { return std::lerp(a(x, y), b(x, y), mask(x, y)); });
  const Grid coarseA = reduce(a), coarseB = reduce(b), rest = modelLevels(coarseA, coarseB, reduce(mask), levels - 1);
  return like(a, [&](int x, int y) {
    const double band = std::lerp(a(x, y) - expandAt(coarseA, x, y), b(x, y) - expandAt(coarseB, x, y), mask(x, y));
    // Undershoot is cut at each level, because the sum is carried into the next finer one; the
    // upper limit comes once, in modelBlend.
    return std::max(band + expandAt(rest, x, y), 0.0);
  });
}

RgbGrids modelBlend(const RgbGrids& a, const RgbGrids& b, const Grid& mask, int levels) {
  RgbGrids result;
  for (size_t c = 0; c < 3; ++c) {
    const Grid blend = modelLevels(a[c], b[c], mask, levels);
    result[c] = like(mask, [&](int x, int y) { return std::floor(std::min(blend(x, y), 65535.0)); });
  }
  return result;
}

// Black and white patches make the bands overshoot at both ends of the range.
RgbGrids patches(int width, int height, int seed) {
  return rgbGrids(width, height, [=](int x, int y, int c) {
    // Patch 0 is black, 1 is white and 2 is noise. The seed also sets the patch size, 7x5 for 0
    // and 11x9 for 4, so that two images have their edges in different places.
    const double patch = noiseAt(x / (7 + seed), y / (5 + seed), 3, seed + c);
    return patch == 2 ? noiseAt(x, y, 65536, c) : 65535 * patch;
  });
}

TEST(GaussianBlur, MatchesAPlainModel) {
  struct Case {
    int width, height;
    float sigma;
  };
  for (const Case& test : {Case{1100, 270, 2}, Case{530, 140, 17.5f}, Case{5, 3, 9}, Case{1, 1, 1}}) {
    // The larger size has flat tiles, and tiles whose only detail lies just outside them.
    const Grid in(test.width, test.height, [](int x, int y) { return x < 495 && y < 127 ? noiseAt(x, y, 9) / 8 : 1; });
    const Grid expected = modelBlur(in, test.sigma);
    forEachSimdTarget([&](const char* target) {
      const WorkPlane<float> out = floatPlaneOf(in);
      ASSERT_TRUE(GaussianBlurJob(test.sigma).blur(floatPlaneOf(in), out));
      EXPECT_LE(largestDifference(gridOf(out), expected), 1e-5) << target << " " << test.width;
      // So small a sigma leaves the neighbours a weight of zero, and the input must come back
      // exactly, over whatever the last blur left in out.
      ASSERT_TRUE(GaussianBlurJob(0.00005f).blur(floatPlaneOf(in), out));
      EXPECT_EQ(largestDifference(gridOf(out), in), 0);
    });
  }
}

TEST(PyramidBlend, MatchesAPlainModel) {
  struct Case {
    int width, height, asked, used;
  };
  EXPECT_EQ(pyramidLevelLimit({4096, 2160}), 10);
  // The levels used are those asked for, held between 1 and a limit that follows the shorter side:
  // 37 allows 4, 8 allows 2 and 7 just 1.
  for (const Case& test : {Case{2101, 37, 9, 4}, Case{64, 130, 3, 3}, Case{9, 8, 2, 2}, Case{30, 7, 2, 1},
                           Case{3, 1, 2, 1}, Case{40, 40, 0, 1}}) {
    const RgbGrids a = patches(test.width, test.height, 0), b = patches(test.width, test.height, 4);
    const Grid mask = like(a[0], [](int x, int y) { return noiseAt(x / 11, y / 6, 3, 9) / 2; });
    const RgbGrids expected = modelBlend(a, b, mask, test.used);
    forEachSimdTarget([&](const char* target) {
      // Four bytes of 0xFF make a NaN float, so working memory that is read before it is written
      // would spoil the result.
      BufferPool::fillIdleBlocks(0xFF);
      const RgbGrids result = readImage(PyramidBlend(planesOf(a), planesOf(b), floatPlaneOf(mask), test.asked));
      EXPECT_LE(largestDifference(result, expected), 1) << target << " " << test.width;
    });
  }
}

TEST(PyramidBlend, AFlatMaskGivesOneInput) {
  const RgbGrids images[] = {patches(301, 70, 0), patches(301, 70, 4)};
  for (const int side : {0, 1}) {
    const Grid mask(301, 70, [=](int, int) { return side; });
    const RgbGrids result = readImage(PyramidBlend(planesOf(images[0]), planesOf(images[1]), floatPlaneOf(mask), 5));
    EXPECT_LE(largestDifference(result, images[side]), side);
  }
}

TEST(ThresholdBlend, CrossesOverInTheLastHalfStopUnlessTheSecondIsDarker) {
  struct Case {
    float clipCode;
    double first, second, expected;  // Of the darkest channel.
  };
  // Code 0.6 is 39321, and half a stop less is 37123.
  for (const Case& test : {Case{0.6f, 37122, 50000, 37122}, Case{0.6f, 39321, 50000, 50000},
                           Case{0.6f, 38222, 40222, 39222}, Case{0.6f, 40000, 37952, 38976},
                           Case{0.6f, 40000, 35000, 40000}, Case{0.6f, 38000, 38000, 38000}, Case{0, 100, 900, 900}}) {
    const auto flat = [](double level) { return rgbGrids(19, 2, [=](int, int, int c) { return level + 3000 * c; }); };
    forEachSimdTarget([&](const char* target) {
      const RgbGrids result =
          readImage(ThresholdBlend(planesOf(flat(test.first)), planesOf(flat(test.second)), test.clipCode));
      EXPECT_LE(largestDifference(result, flat(test.expected)), test.expected == test.first ? 0 : 2)
          << target << " " << test.first << " " << test.second;
    });
  }
}

// Marks pixels near the edges of the weighted areas where the first image is brighter by more than
// 2% of the range. The marks are spread by a blur, cut at 0.1 and softened again. Blur sizes
// follow the width, which must therefore be the longer side.
Grid modelMotionMask(const RgbGrids& first, const RgbGrids& second, const Grid& weights) {
  const double side = weights.width();
  const Grid wide = modelBlur(weights, side / 64);
  const auto marks = like(weights, [&](int x, int y) {
    const auto brightness = [&](const RgbGrids& v) { return std::max({v[0](x, y), v[1](x, y), v[2](x, y)}); };
    // At a straight edge of weight 0.875 the wide blur is about 0.4375, and 3 * (0.3828 - 0.01) is
    // clamped to 1. Where the weights are flat it is 0.
    const double edge = std::clamp(3 * (weights(x, y) * std::abs(wide(x, y) - weights(x, y)) - 0.01), 0.0, 1.0);
    return brightness(first) - 1310.7 > brightness(second) ? edge : 0;
  });
  const Grid spread = modelBlur(marks, 1.25 * side / 256);
  return modelBlur(like(weights, [&](int x, int y) { return spread(x, y) >= 0.1; }), side / 256);
}

TEST(DualExposureBlender, KeepsTheTrailOfAHighlightThatMoved) {
  constexpr int kWidth = 600, kHeight = 150;
  const auto lamp = [](int x, int y, int left) { return x >= left && x < 540 && y > 110 && y < 140; };
  const auto exposure = [&](int left, double level) {
    return rgbGrids(kWidth, kHeight,
                    [&](int x, int y, int c) { return (lamp(x, y, left) ? level : 15000) + noiseAt(x, y, 900, c); });
  };
  const RgbGrids first = exposure(470, 40000), second = exposure(510, 52000);
  const Grid weights(kWidth, kHeight, [&](int x, int y) { return lamp(x, y, 470) ? 0.875 : 0; });
  // From column 470 to 509 the lamp is in the first image alone. The weights by themselves would
  // give about 0.125 * 40000 + 0.875 * 15000 = 18125 there, so the mask first puts the first
  // image's pixels into the second.
  const RgbGrids withTrail = modelBlend(second, first, modelMotionMask(first, second, weights), 2);
  const RgbGrids expected = modelBlend(first, withTrail, modelBlur(weights, kWidth / 256.0), 2);
  ASSERT_GT(expected[0](475, 125), 38000);
  // Here both images show the lamp, and 0.125 * 40000 + 0.875 * 52000 is 50500.
  ASSERT_GT(expected[0](530, 125), 49000);

  forEachSimdTarget([&](const char* target) {
    BufferPool::fillIdleBlocks(0xFF);
    EXPECT_TRUE(
        DualExposureBlender(planesOf(first), planesOf(second))
            .blendPyramid(floatPlaneOf(weights),
                          [&](const ImageSource& blend) { return largestDifference(readImage(blend), expected) <= 2; }))
        << target;
    // With the lamp in the same place and brighter in the second image, no pixel is marked and
    // there is no mask.
    EXPECT_FALSE(findMotionMask(planesOf(first), planesOf(exposure(470, 52000)), floatPlaneOf(weights), 2));
  });
}

// The blend of the whole frame, which the blender runs only on the areas around the highlights.
RgbGrids wholeFrameBlend(const RgbPlanes& first, const RgbPlanes& second, Plane<const float> weights) {
  const ImageSize size = sizeOf(weights);
  const int levels = std::max(pyramidLevelLimit(size) - 4, 2);
  const float softness = static_cast<float>(std::max(size.width, size.height)) / 256;
  std::optional<RgbWorkPlanes<uint16_t>> withTrails;
  // Without motion there is no mask, and the second image enters the last blend as it is.
  if (const auto motion = findMotionMask(first, second, weights, softness)) {
    EXPECT_TRUE(writePlanes(PyramidBlend(second, first, *motion, levels), withTrails.emplace(size)));
  }
  const WorkPlane<float> mask(size);
  EXPECT_TRUE(GaussianBlurJob(softness).blur(weights, mask));
  return readImage(PyramidBlend(first, withTrails ? RgbPlanes(*withTrails) : second, mask, levels));
}

TEST(DualExposureBlender, BlendingOnlyAroundTheHighlightsChangesNothing) {
  // Cells of 32 pixels, some alone, some that meet, and one in the corner.
  const auto cells = [](int x, int y) {
    // Row and column of the cell in one number: 3240 is row 32, column 40, of which a 1301x1030
    // frame holds just 21x6 pixels.
    const int cell = y / 32 * 100 + x / 32;
    return cell == 505 || cell == 513 || cell == 530 || cell == 2010 || cell == 2215 || cell == 3240;
  };
  // Single pixels in the four corners and on the four edges, where the areas are cut shortest.
  const auto rim = [](int width, int height) {
    return [=](int x, int y) {
      const bool column = x == 0 || x == width - 1 || x == width / 2,
                 row = y == 0 || y == height - 1 || y == height / 2;
      return column && row && !(x == width / 2 && y == height / 2) ? 0.875 : 0.0;
    };
  };
  struct Case {
    int width, height;
    std::function<double(int, int)> weight;
  };
  // At sides of a power of two, or one less, an area around a single pixel in a corner is only just big enough for the
  // frame's levels. Wide and tall frames have the largest blurs against their levels, and the smallest the fewest
  // levels.
  const Case cases[] = {{1301, 1030, cells},         {1023, 1023, rim(1023, 1023)}, {2047, 257, rim(2047, 257)},
                        {257, 2047, rim(257, 2047)}, {1025, 512, rim(1025, 512)},   {4095, 65, rim(4095, 65)},
                        {127, 127, rim(127, 127)},   {63, 33, rim(63, 33)},         {37, 7, rim(37, 7)}};
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.width << "x" << test.height);
    const RgbGrids noise[] = {patches(test.width, test.height, 0), patches(test.width, test.height, 4)};
    const auto first = planesOf(noise[0]), second = planesOf(noise[1]);
    const auto weights = floatPlaneOf(Grid(test.width, test.height, test.weight));
    const RgbGrids whole = wholeFrameBlend(first, second, weights);
    for (const unsigned threads : {2, 16}) {
      JobEngine::setThreadCount(threads);
      EXPECT_TRUE(DualExposureBlender(first, second).blendPyramid(weights, [&](const ImageSource& blend) {
        // The match must be exact at both thread counts: neither the split into areas nor the
        // order of the work may change a sample.
        EXPECT_EQ(largestDifference(readImage(blend), whole), 0) << threads << " threads";
        return true;
      }));
    }
  }
  JobEngine::setThreadCount(0);
}

}  // namespace
}  // namespace k7z::test
