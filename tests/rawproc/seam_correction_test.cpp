/*
 * Checks the correction that evens out a step in brightness between the left and right half of a
 * mosaic. seamModel averages the columns beside the seam, judges row by row how far to believe the
 * step, and fades a gain out with distance. One test compares the planes with this model on a
 * banded scene; the other states directly which samples may change.
 */
#include "rawproc/corrections/seam_correction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "grid.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

Grid corrected(const Grid& mosaic) {
  const StoredMosaic stored(mosaic);
  correctMaskLine(stored.planes());
  return stored.mosaic();
}

// Planes are counted by their site in the quad: G1, R, B, G2.
Grid seamModel(const Grid& mosaic) {
  const int seam = mosaic.width() / 4, rows = mosaic.height() / 2;
  const auto sample = [&](int plane, int x, int y) { return mosaic(2 * x + plane % 2, 2 * y + plane / 2); };
  // Four levels a plane, for the two columns on each side of the seam: the mean of up to 33 rows,
  // from samples within 1000 codes of the row's own. That one always counts, so count is never 0.
  const Grid levels(16, rows, [&](int series, int y) {
    const int plane = series / 4, x = seam - 2 + series % 4;
    double sum = 0, count = 0;
    for (int i = std::max(0, y - 16); i <= std::min(rows - 1, y + 16); ++i)
      if (std::abs(sample(plane, x, i) - sample(plane, x, y)) < 1000) sum += sample(plane, x, i), ++count;
    return sum / count;
  });
  // The factor that brings a side to the midpoint: 100 against 102 gives 1.01, and 102 against 100
  // about 0.99. A level of 0 gives 1 both ways and so no step.
  const auto gain = [](double own, double other) { return own > 0 && other > 0 ? (own + other) / 2 / own : 1; };
  const auto step = [&](double left, double right) { return gain(left, right) - gain(right, left); };
  const auto nearStep = [&](int p, int y) { return std::abs(step(levels(4 * p + 1, y), levels(4 * p + 2, y))); };

  std::vector<double> spike(rows), confidence(rows);
  for (int y = 0; y < rows; ++y) {
    double e[4];
    for (int p = 0; p < 4; ++p) {
      double sum = 0, count = 0;
      for (int i = std::max(0, y - 8); i <= std::min(rows - 1, y + 8); ++i) sum += nearStep(p, i), ++count;
      spike[y] = std::max(spike[y], std::abs(nearStep(p, y) - sum / (count - 1)));
      e[p] = step(levels(4 * p, y) + levels(4 * p + 1, y), levels(4 * p + 2, y) + levels(4 * p + 3, y));
    }
    const double green = (e[0] + e[3]) / 2, spread = std::max({e[1], green, e[2]}) - std::min({e[1], green, e[2]});
    const double s = spread > 0 ? std::max({std::abs(e[1]), std::abs(green), std::abs(e[2])}) / spread : 1;
    // Like steps in the three colours have a spread smaller than the largest step and count fully.
    // Extremes of 0.02 and -0.005 give 0.8 and then 0.2^4; at 0.75 and below nothing is left.
    confidence[y] = s > 1 ? 1 : std::pow(std::max(4 * s - 3, 0.0), 4);
  }

  const auto value = [&](int p, int column, int y) {
    const double v = sample(p, column, y);
    const int k = column < seam ? seam - column - 1 : column - seam;
    if (y == 0 || y == rows - 1 || k > 63) return v;
    // Ordered from the sample's own side: c[1] is the nearest column on this side and c[2] the
    // nearest across, so both halves share the formulas below.
    double c[4];
    for (int i = 0; i < 4; ++i)
      c[column < seam ? i : 3 - i] = (levels(4 * p + i, y - 1) + levels(4 * p + i, y) + levels(4 * p + i, y + 1)) / 3;
    const double most = y < 2 || y > rows - 3 ? spike[y] : *std::max_element(&spike[y - 2], &spike[y + 2] + 1);
    const double base = 0.04 + 0.04 * std::clamp((c[1] + c[2]) / 2000 - 1, 0.0, 1.0);
    const double tolerance = base * (1 - 0.875 * std::clamp(most * 120 - 1, 0.0, 1.0));
    // 0 up to the tolerance and 1 from twice it, where the sample is kept. 100 against 120 is a
    // step of 0.183, more than twice the largest tolerance of 0.08, and so counts as part of the
    // scene.
    const double x = std::clamp(std::abs(step(c[1], c[2])) / tolerance - 1, 0.0, 1.0);
    const double trust = (confidence[y - 1] + confidence[y] + confidence[y + 1]) / 3;
    const double g = gain(c[0] + c[1], c[2] + c[3]) * (1 - trust) + trust * gain(c[1], c[2]);
    // Falls from 1 at the seam to exactly 0 at k = 63, so at most 63 plane columns, 126 of the
    // mosaic, change on a side.
    const double t = 1 - (1 - std::exp(-k * k / 882.0)) / (1 - std::exp(-63 * 63 / 882.0));
    // A sample 2048 codes or more from the level beside the seam keeps its value.
    const double e = std::min(1.0, 32 * std::abs(v - c[1]) / 65535);
    return std::floor(std::min(x * v + (1 - x) * (e * v + (1 - e) * ((1 - t) * v + t * g * v)) + 1e-7, 65535.0));
  };
  return {mosaic.width(), mosaic.height(), [&](int x, int y) { return value(x % 2 + y % 2 * 2, x / 2, y / 2); }};
}

TEST(SeamCorrection, MatchesAPlainModel) {
  // Bands of every brightness, with steps that the colours agree on or not, from small to beyond the tolerance.
  const Grid scene(302, 3000, [](int x, int y) {
    constexpr double kLevels[] = {0, 800, 1500, 4000, 12000, 30000, 60000};
    const int band = y / 74, colour = band % 2 ? channelOfSite(x, y) : 0;
    const double step = (noiseAt(band, colour, 2001, 1) / 1000 - 1) * (band % 3 ? 0.03 : 0.17);
    const double level = kLevels[band % 7] * (x >= 150 ? 1 + step : 1) * (1 + noiseAt(x / 2, 0, 100) / 5000);
    return std::min(std::floor(level * (1 + noiseAt(x, y, 100) / 4000)), 65535.0);
  });
  const Grid expected = seamModel(scene);
  ASSERT_GT(shareBeyond(expected, scene, 5), 0.15);
  forEachSimdTarget([&](const char* target) { EXPECT_LE(largestDifference(corrected(scene), expected), 1) << target; });
}

TEST(SeamCorrection, ClosesASmallStepAndLeavesAllElse) {
  const auto halves = [](int width, double right) {
    return Grid(width, 80,
                [=](int x, int y) { return (x >= width / 4 * 2 ? right : 100) * (100 + 50 * channelOfSite(x, y)); });
  };
  // 256 is the narrowest even width with 64 plane columns left of the seam; 254 has 63 and must
  // stay unchanged.
  for (const int width : {256, 402}) {
    const Grid scene = halves(width, 102), result = corrected(scene);
    const int seam = width / 4 * 2;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < width; ++x) {
        if (y < 2 || y >= 78 || x < seam - 126 || x >= seam + 126) {
          ASSERT_EQ(result(x, y), scene(x, y)) << x << ", " << y;
        } else {
          ASSERT_NEAR(result(x, y) / result(x - 2, y), 1, 0.002) << x << ", " << y;
        }
      }
    }
  }
  // No step, an edge in the scene, and planes too narrow.
  for (const Grid& scene : {halves(256, 100), halves(256, 120), halves(254, 102)})
    EXPECT_EQ(largestDifference(corrected(scene), scene), 0);
}

}  // namespace
}  // namespace k7z::test
