// The filters of colour versions 1 to 3, against plain sums in double precision.
#include <gtest/gtest.h>

#include <cmath>

#include "grid.h"
#include "rawproc/filters/denoise.h"
#include "rawproc/filters/half_size_quads.h"
#include "rawproc/filters/sharpen.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

double bell(double d, double sigma) { return std::exp(-d * d / (2 * sigma * sigma)) / (sigma * 2.5066283); }

struct WeightedMean {
  void add(double weight, double value) { sum += weight * value, total += weight; }
  // The 1e-7 lifts a mean that should be whole but came out a hair below, such as 2.99999999999,
  // which floor would drop to 2. The clamp matters where negative weights push the mean out of the
  // 16-bit range.
  double truncated(double scale = 1) const { return std::floor(std::clamp(scale * sum / total + 1e-7, 0.0, 65535.0)); }

  double sum = 0, total = 0;
};

TEST(GaussianTables, HaveTheirKnownValues) {
  std::array<float, 5> taps;
  // The returned value is the sum of the raw taps. Squared, it is the total of the raw 5 by 5
  // kernel, by which the two weights below are divided.
  EXPECT_NEAR(std::pow(buildNormalizedGaussianTaps(taps, 0.9f), 2), 0.99306643, 1e-6);
  EXPECT_NEAR(taps[2] * taps[3], 0.10598687 / 0.99306643, 1e-7);
  EXPECT_NEAR(buildGaussian5x5(0.9f)[0][3], 0.008972635 / 0.99306643, 1e-8);

  RangeTable12 table;
  buildRangeTable(table, 1, 10);
  // The two middle entries stand for distance 0, with weight 0.9 * (1 / 10 + 1). At both ends the
  // distance is 1 and the weight 0.9 * (1 / 10 + 2^-2 - 1 / 10).
  for (const int i : {4095, 4096}) EXPECT_FLOAT_EQ(table[i], 0.9f * 1.1f);
  for (const int i : {0, 8191}) EXPECT_FLOAT_EQ(table[i], 0.9f * 0.25f);
}

TEST(HalfSizeQuadFilter, AgreesWithThePlainModel) {
  for (const auto& [amount, scale] : {std::pair{0.0f, 1.0f}, {30.0f, 16.0f}}) {
    const Grid mosaic(70, 12, [top = 65536 / scale](int x, int y) { return noiseAt(x, y, static_cast<int>(top)); });
    // Halving before the clamp and adding the parity back keeps the colour of a site beyond the
    // edge: column -1 becomes 1, column 70 becomes 68. The window starts at -3, and -3 >> 1 is -2,
    // hence the border of 2.
    const auto sample = [&](int x, int y) {
      return mosaic(2 * std::clamp(x >> 1, 0, 34) + (x & 1), 2 * std::clamp(y >> 1, 0, 5) + (y & 1));
    };
    const auto channel = [&, sharpening = amount, factor = scale](int c) {
      return Grid(35, 6, [&](int x, int y) {
        WeightedMean mean;
        for (int i = 0; i < 49; ++i) {
          const int dx = i % 7 - 3, dy = i / 7 - 3;
          const double plain = bell(dx, 1.5) * bell(dy, 1.5), wider = bell(dx, 1.6) * bell(dy, 1.6);
          // The window is centred on a green site, so the offsets alone fix the colours, and
          // adding 4 keeps their parity. Green is also sharpened: at amount 30 its centre weighs
          // 0.0707 + 30 * (0.0707 - 0.0622), about 0.33.
          if (channelOfSite(dx + 4, dy + 4) == c)
            mean.add(plain + (c == 1) * sharpening * (plain - wider), sample(2 * x + dx, 2 * y + dy));
        }
        return mean.truncated(factor);
      });
    };
    const RgbGrids model = {channel(0), channel(1), channel(2)};
    const StoredMosaic stored(mosaic, 2);
    replicatePlaneEdges(stored.planes(), 2, true);
    const HalfSizeQuadFilter filter(stored.planes(), amount, scale);
    forEachSimdTarget([&](const char* target) { EXPECT_LE(largestDifference(readImage(filter), model), 1) << target; });
  }
}

// One pass over the red and blue sites of a mosaic, along (dx, dy).
Grid modelDenoisePass(const Grid& in, const Grid& guide, int dx, int dy) {
  return {in.width(), in.height(), [&](int x, int y) {
            // The taps reach 4 steps of 2 sites, hence the margin of 8. The horizontal pass
            // filters the outer rows too; the vertical one still leaves the side columns alone.
            const bool inside = x >= 8 && x < in.width() - 8 && (dy == 0 || (y >= 8 && y < in.height() - 8));
            if (!inside || channelOfSite(x, y) == 1) return in(x, y);
            WeightedMean mean;
            for (int k = -4; k <= 4; ++k) {
              // A difference of 1 counts as 0, like the two equal middle entries of the table: t
              // is 0 for d = 0 and d = 1, but 1 / 4095 for d = -1.
              const double d = guide(x, y) - guide(x + 2 * k * dx, y + 2 * k * dy), t = (d > 0 ? d - 1 : -d) / 4095;
              mean.add(bell(k, 2) * (0.001 + std::exp2(-2 * 2500 * t * t) - t / 1000),
                       in(x + 2 * k * dx, y + 2 * k * dy));
            }
            return mean.truncated();
          }};
}

TEST(DenoiseColorPlanes, AgreesWithThePlainModelAndKeepsTheBorder) {
  RangeTable12 weights;
  buildRangeTable(weights, 2500, 1000);
  for (const auto& [width, height] : {std::pair{70, 26}, {18, 18}, {16, 30}, {30, 16}}) {
    const Grid mosaic(width, height, [](int x, int y) { return noiseAt(x, y, 65536); });
    const Grid guide(width, height, [](int x, int y) { return x / 20 * 1200 + noiseAt(x, y, 120, 1); });
    const Grid twice = modelDenoisePass(modelDenoisePass(mosaic, guide, 1, 0), guide, 0, 1);
    // The vertical pass reads the outer 8 rows as the horizontal pass left them, yet the result
    // must hold the untouched mosaic there. So they are put back after both passes, not between
    // them.
    const Grid model(width, height,
                     [&](int x, int y) { return y < 8 || y >= mosaic.height() - 8 ? mosaic(x, y) : twice(x, y); });
    const PlaneStore guideStore(1, width, height);
    guide.copyTo(guideStore[0]);
    forEachSimdTarget([&](const char* target) {
      const StoredMosaic stored(mosaic);
      denoiseColorPlanes(stored.planes(), guideStore[0], weights, 65535);
      EXPECT_LE(largestDifference(stored.mosaic(), model), 1) << target << ", width " << mosaic.width();
    });
  }
}

TEST(UnsharpMask, AgreesWithThePlainModel) {
  for (const auto& [width, height] : {std::pair{41, 9}, {4, 4}, {3, 3}, {2, 5}, {1, 1}}) {
    const Grid green(width, height,
                     [](int x, int y) { return x < 20 ? noiseAt(x, y, 65536) : 9000 + noiseAt(x, y, 900); });
    const Grid blurModel(width, height, [&](int x, int y) {
      if (x == 0 || y == 0 || x == green.width() - 1 || y == green.height() - 1) return green(x, y);
      WeightedMean mean;
      for (int i = 0; i < 25; ++i)
        mean.add(bell(i % 5 - 2, 0.6) * bell(i / 5 - 2, 0.6), green.clamped(x + i % 5 - 2, y + i / 5 - 2));
      return mean.truncated();
    });
    forEachSimdTarget([&](const char* target) {
      const PlaneStore store(2, green.width(), green.height());
      green.copyTo(store[0]);
      blurFullGreen(store[0], buildGaussian5x5(0.6f), store[1]);
      const Grid blurred(store[1]);
      EXPECT_LE(largestDifference(blurred, blurModel), 1) << target;

      sharpenFullGreen(store[0], store[1], 3, 1.0f);
      const Grid sharpened(green.width(), green.height(), [&](int x, int y) {
        // The library's own blur goes in here, not the model's, so the tolerance of 1 above does
        // not carry over and the match must be exact. A detail of 300 adds 900, one of 255 adds
        // nothing.
        const double detail = green(x, y) - blurred(x, y);
        return std::clamp(green(x, y) + (std::abs(detail) > 255 ? 3 * detail : 0), 0.0, 65535.0);
      });
      EXPECT_EQ(largestDifference(Grid(store[0]), sharpened), 0) << target;
    });
  }
}

}  // namespace
}  // namespace k7z::test
