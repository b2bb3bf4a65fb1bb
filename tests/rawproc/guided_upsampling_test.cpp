/*
 * Compares the two steps of GuidedUpsampling with a plain weighted mean. The first step writes a
 * 12-bit green guide with a frame of 4 around the picture; the second averages the samples of a
 * colour near a pixel, weighted by closeness and by how alike the guide is there. The model of the
 * second step takes the library's own guide, so that deviations of the first do not add up.
 */
#include "rawproc/demosaic/guided_upsampling.h"

#include <gtest/gtest.h>

#include <cmath>

#include "grid.h"
#include "rawproc/filters/gaussian.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

// The weighted mean of one colour's samples in the window around a site. Beyond the picture each plane repeats.
double meanAround(const Grid& mosaic, int x, int y, int channel, const Grid::Function& likeness) {
  // Clamps in steps of two sites, so a column beyond the edge lands on one of the same colour: -1
  // becomes 1, and 70 in a width of 70 becomes 68.
  const auto inside = [](int i, int size) { return std::clamp(i >> 1, 0, size / 2 - 1) * 2 + (i & 1); };
  double sum = 0, total = 0;
  for (int v = y - 2; v <= y + 2; ++v) {
    for (int u = x - 2; u <= x + 2; ++u) {
      if (channelOfSite(u + 2, v + 2) != channel) continue;
      const double weight = std::exp(-((u - x) * (u - x) + (v - y) * (v - y)) / (2 * 0.81)) * likeness(u, v);
      sum += weight * mosaic(inside(u, mosaic.width()), inside(v, mosaic.height()));
      total += weight;
    }
  }
  return sum / total;
}

TEST(GuidedUpsampling, MatchesThePlainModelAcrossTilesAndAtEdges) {
  struct Case {
    int width, height;
    SampleDepth depth;
    float strength;
  };
  for (const Case test : {Case{510, 132, SampleDepth::k16Bit, 10},
                          {70, 40, SampleDepth::k12Bit, 5},
                          {70, 40, SampleDepth::k16Bit, 1},
                          {2, 2, SampleDepth::k12Bit, 10}}) {
    const double scale = test.depth == SampleDepth::k12Bit ? 16 : 1;
    const Grid noisy = noisyMosaic(test.width, test.height);
    const Grid mosaic(test.width, test.height, [&](int x, int y) { return std::floor(noisy(x, y) / scale); });
    const StoredMosaic stored(mosaic, GuidedUpsampling::kPlaneBorder);
    replicatePlaneEdges(stored.planes(), GuidedUpsampling::kPlaneBorder, true);
    const GuidedUpsampling image(stored.planes(), test.depth, test.strength);
    RangeTable12 range;
    // The table takes the strength squared: 10 gives 100.
    buildRangeTable(range, test.strength * test.strength, 10);

    const Grid expectedGuide(test.width + 8, test.height + 8, [&](int x, int y) {
      if (x < 4 || y < 4 || x >= test.width + 4 || y >= test.height + 4) return 1023.0;
      // The guide has 12 bits at either depth: 16-bit samples are divided by 16, 12-bit ones by 16
      // / 16. The 1e-9 keeps a whole mean from falling one short.
      return std::floor(meanAround(mosaic, x - 4, y - 4, 1, [](int, int) { return 1; }) * scale / 16 + 1e-9);
    });
    forEachSimdTarget([&](const char* target) {
      SCOPED_TRACE(testing::Message() << target << " width " << test.width << " strength " << test.strength);
      const PlaneStore store(1, test.width + 8, test.height + 8);
      ASSERT_TRUE(image.interpolateFullGreen(store[0]));
      const Grid guide(store[0]);
      EXPECT_LE(largestDifference(guide, expectedGuide), 1);
      // A step of 1 may occur, but rarely. In the 10 by 10 guide of the smallest case one such
      // sample is already a share of 0.01, so there none may differ.
      EXPECT_LT(shareBeyond(guide, expectedGuide, 0), 0.002);

      const RgbGrids seen = readImage(image);
      for (int c = 0; c < 3; ++c) {
        const Grid expected(test.width, test.height, [&](int x, int y) {
          const auto likeness = [&](int u, int v) {
            // The window reaches 2 sites past the picture, which lands in the guide's frame and
            // compares with its 1023. Guide values up to 4095 keep the index inside the table.
            return range.at(static_cast<size_t>(kRangeTableCentre + guide(x + 4, y + 4) - guide(u + 4, v + 4)));
          };
          return std::floor(meanAround(mosaic, x, y, c, likeness) * scale + 1e-9);
        });
        EXPECT_LE(largestDifference(seen[c], expected), 1);
        EXPECT_LT(shareBeyond(seen[c], expected, 0), 0.01);
      }
    });
  }
}

}  // namespace
}  // namespace k7z::test
