/*
 * Runs correctFrame on stored mosaics and demands an exact match with a plain model. The model
 * first turns red and blue from halved differences to green into samples, if asked, then repairs
 * the planes one by one under their own control words, reorders them by the plane map and turns
 * red and blue back. The order matters: the repairs need real samples, and the way back uses
 * greens that are already repaired and moved.
 */
#include "rawproc/corrections/frame_correction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "grid.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

using Planes = std::array<Grid, 4>;  // R, G1, B, G2

double limited(double value) { return std::clamp(value, 0.0, 65535.0); }

void repairModel(Grid& plane, size_t index, const FrameCorrection& correction) {
  const int width = plane.width(), height = plane.height();
  const auto stage = [&](uint32_t bit, const std::function<void(const Grid& before, int x, int y)>& repair) {
    // Repairs read this copy, so a sample changed earlier in a stage does not leak into its
    // neighbours. The next stage does see the changes, which makes the order 0, 2, 3, 1 part of
    // the result.
    const Grid before = plane;
    for (int i = 0; i < width * height && (correction.control[index] >> bit & 1); ++i)
      repair(before, i % width, i / width);
  };
  stage(0, [&](const Grid& s, int x, int y) {
    if (x % 2 == 0 || x >= width - 1) return;
    // Bit 4 picks the partner of an odd column. In a plane 6 wide the pairs are (1, 2) and (3, 4)
    // without it, and (0, 1) and (2, 3) with it; column 5 is skipped as the last one.
    const int other = correction.control[index] & 16 ? x - 1 : x + 1;
    plane(x, y) = limited(s(other, y) + correction.swapOffsets[2 * index + 1]);
    plane(other, y) = limited(s(x, y) + correction.swapOffsets[2 * index]);
  });
  stage(2, [&](const Grid& s, int x, int y) {
    if (x >= 1532 && x <= 2052) plane(x, y) = s.clamped(x + std::array{-1, -2, 1, -2}[index], y);
  });
  stage(3, [&](const Grid& s, int x, int y) {
    if (x < 1532 || x > 2051 || x == width - 1 || y == 0 || y == height - 1) return;
    double low = 65535, high = 0, sum = 0;
    for (const int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
      const double v = s(x + i % 3 - 1, y + i / 3 - 1);
      low = std::min(low, v), high = std::max(high, v), sum += v;
    }
    // The middle of the extremes decides, but the mean of the eight neighbours replaces. With
    // neighbours from 30000 to 32048 the middle is 31024, so 32048 stays and 32049 goes.
    if (std::abs(s(x, y) - std::floor((low + high) / 2)) >= 1025) plane(x, y) = std::floor(sum / 8);
  });
  stage(1, [&](const Grid& s, int x, int y) {
    if (y < 2 || y > height - 3) return;
    const double mean = std::floor((s(x, y - 2) + s(x, y - 1) + s(x, y + 1) + s(x, y + 2)) / 4);
    if (std::abs(s(x, y) - mean) > 2048) plane(x, y) = mean;
  });
}

Planes frameModel(Planes p, const FrameCorrection& correction, bool differences) {
  const auto convert = [&](double (*value)(double sample, double green)) {
    for (int y = 1; differences && y < p[0].height() - 1; ++y) {
      for (int x = 1; x < p[0].width() - 1; ++x) {
        const double own = p[1](x, y) + p[3](x, y);
        // These are the four greens that touch the red site in the mosaic: left and right from G1,
        // above and below from G2. For blue the two planes trade places. The outermost samples
        // lack a neighbour and stay unconverted.
        p[0](x, y) = limited(value(p[0](x, y), std::floor((own + p[1](x + 1, y) + p[3](x, y - 1)) / 4)));
        p[2](x, y) = limited(value(p[2](x, y), std::floor((own + p[1](x, y + 1) + p[3](x - 1, y)) / 4)));
      }
    }
  };
  // Undoes the halving: a stored 33000 beside a green of 30000 is the sample 30464, and (30464 -
  // 30000) / 2 + 32768 gives 33000 again.
  convert([](double difference, double green) { return 2 * difference - 65536 + green; });
  for (size_t i = 0; i < 4; ++i) repairModel(p[i], i, correction);
  const auto& map = correction.planeMap;
  // The new array is complete before it replaces the old one, so a map may swap planes or name one
  // twice, as {2, 3, 1, 1} does.
  p = Planes{p.at(map[0]), p.at(map[1]), p.at(map[2]), p.at(map[3])};
  convert([](double sample, double green) { return 32768 + std::trunc((sample - green) / 2); });
  return p;
}

Planes gridsOf(const BayerPlanes& planes) { return {Grid(planes.r), Grid(planes.g1), Grid(planes.b), Grid(planes.g2)}; }

// Steps of 512 and of 1 put many samples exactly on the thresholds, and just past them.
Grid steppedMosaic(int planeWidth, int planeHeight) {
  return {2 * planeWidth, 2 * planeHeight,
          [](int x, int y) { return 30000 + 512 * noiseAt(x, y, 9) + noiseAt(x, y, 2, 1); }};
}

TEST(FrameCorrection, MatchesAPlainModel) {
  // The offsets of the first case force the clamp: the extreme ones drive a plane to 65535 and 0,
  // while -31000 and 34000 clip some samples and spare others.
  const FrameCorrection corrections[] = {
      {.control = {1, 17, 1, 17}, .swapOffsets = {5, -7, 100, 200, INT32_MAX, INT32_MIN, -31000, 34000}},
      {.control = {2, 0, 16, 2}},
      {.control = {4, 4, 4, 4}},
      {.control = {0, 8, 8, 0}},
      {.control = {16, 0, 0, 0}, .planeMap = {2, 3, 1, 1}},
      {.control = {15, 31, 15, 14}, .planeMap = {1, 2, 3, 0}, .swapOffsets = {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  // Planes that hold the band, that end in or just around it, and that are too small for some stage.
  for (const ImageSize size : {ImageSize{2070, 20}, {2053, 5}, {1601, 6}, {1533, 3}, {1532, 4}, {3, 2}, {1, 1}}) {
    const Grid scene = steppedMosaic(static_cast<int>(size.width), static_cast<int>(size.height));
    for (const FrameCorrection& correction : corrections) {
      for (const bool differences : {false, true}) {
        const Planes expected = frameModel(gridsOf(StoredMosaic(scene).planes()), correction, differences);
        forEachSimdTarget([&](const char* target) {
          const StoredMosaic stored(scene);
          correctFrame(stored.planes(), correction, differences);
          const Planes result = gridsOf(stored.planes());
          for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(largestDifference(result[i], expected[i]), 0)
                << target << ", width " << size.width << ", case " << &correction - corrections << ", plane " << i;
          }
        });
      }
    }
  }
}

// With no repair asked for, even a plane map and the difference flag must have no effect. The
// model would apply both, so this case stands apart.
TEST(FrameCorrection, DoesNothingWithoutAControlWord) {
  const Grid scene = noisyMosaic(64, 64);
  const StoredMosaic stored(scene);
  correctFrame(stored.planes(), {.planeMap = {3, 2, 1, 0}}, true);
  EXPECT_EQ(largestDifference(stored.mosaic(), scene), 0);
}

}  // namespace
}  // namespace k7z::test
