// The stages that work on whole Bayer planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "coded_mosaic.h"
#include "rawproc/planes/black_and_gain.h"
#include "rawproc/planes/hot_pixels.h"
#include "rawproc/planes/inter_plane.h"
#include "rawproc/planes/listed_pixels.h"
#include "runtime/feature_flags.h"
#include "support/simd_targets.h"
#include "support/square_law.h"

namespace k7z::test {
namespace {

// Every code, by the square law's table and then about the black level, as each colour's factor scales it.
TEST(BlackAndGain, GivesTheTableValueOfEveryCodeOnEveryTarget) {
  struct Case {
    SampleEncoding encoding;
    uint32_t divisor;  // 0: the codes are taken as they are.
    float black;
    Vec3 gains;
  };
  const Case cases[] = {{SampleEncoding::kSquareLaw65535, 65535, 0, Vec3::all(1)},
                        {SampleEncoding::kSquareLaw65536, 65536, 0, Vec3::all(1)},
                        {SampleEncoding::kSquareLaw65535, 65535, 1024, {0.5f, 1.25f, 2}},
                        {SampleEncoding::kSquareLaw65536, 65536, 4096, {1.75f, 0.8f, 1.1f}},
                        {SampleEncoding::kLinear, 0, 2048, {0.3f, 1, 3}}};
  std::vector<uint16_t> codes(65536 + kMaxRowLength);
  std::iota(codes.begin(), codes.begin() + 65536, 0);
  std::vector<float> out(codes.size());
  forEachSimdTarget([&](const char* target) {
    for (const Case& test : cases) {
      for (const SiteColor color : {kRed, kGreen, kBlue}) {
        applyBlackAndGain({test.encoding, test.black, test.gains}, color, codes.data(), 65536, out.data());
        size_t wrong = 0, first = 0;
        for (uint32_t code = 0; code < 65536; ++code) {
          const float light = test.divisor ? squareLawValue(code, test.divisor) : static_cast<float>(code);
          // For linear codes with black 2048 and gain 3, 3048 gives 5048, 2048 stays, and 1000
          // falls to -1096 and is held at 0. The 0.5 makes the truncation below round.
          const float scaled = (light - test.black) * test.gains[color] + test.black + 0.5f;
          // The counter moves only on a mismatch, because && stops before it otherwise; so first
          // keeps the lowest wrong code.
          if (out[code] != std::trunc(std::clamp(scaled, 0.0f, 65535.0f)) && wrong++ == 0) first = code;
        }
        EXPECT_EQ(wrong, 0u) << target << ", divisor " << test.divisor << ", black " << test.black << ", colour "
                             << color << ", first at code " << first;
      }
    }
  });
}

TEST(InterPlane, EveryModeGivesTheSceneBack) {
  forEachSimdTarget([](const char* target) {
    for (const auto& [width, height] : {std::pair{86, 70}, {4, 4}, {2, 6}, {6, 2}, {2, 2}}) {
      const Grid scene(width, height, [](int x, int y) { return noiseAt(x, y, 65536); });
      for (const int mode : {0, 1, 2}) {
        const StoredMosaic stored(codeMosaic(scene, mode));
        restorePlainSamples(stored.planes(), mode);
        EXPECT_LE(largestDifference(stored.mosaic(), scene), 1) << target << ", mode " << mode << ", width " << width;
      }
    }
  });
}

TEST(InterPlane, TheInverseStaysInRange) {
  for (const auto& [depth, top] : {std::pair{SampleDepth::k16Bit, 65535}, {SampleDepth::k12Bit, 4095}}) {
    const auto quads = [](std::array<int, 3> rgb) {
      return Grid(4, 4, [=](int x, int y) { return rgb[channelOfSite(x, y)]; });
    };
    // The inverse adds twice the distance from mid-range to green. At 16 bits red would reach
    // 66534 and blue would go below 0; both are held at the ends of the range, so the input is
    // also the expected output.
    const StoredMosaic stored(quads({top, 1000, 0}));
    inverseColorDifference(stored.planes(), depth);
    EXPECT_EQ(largestDifference(stored.mosaic(), quads({top, 1000, 0})), 0);
    // With a top of 65535 red is 32778, 10 above the middle of 32768, and gives 1000 + 2 * 10;
    // blue is 10 below it and gives 980.
    const StoredMosaic inside(quads({top / 2 + 11, 1000, top / 2 - 9}));
    inverseColorDifference(inside.planes(), depth);
    EXPECT_EQ(largestDifference(inside.mosaic(), quads({1020, 1000, 980})), 0);
  }
}

TEST(InterPlane, TheForwardStepAveragesTheNeighboursThatExist) {
  for (const SampleDepth depth : {SampleDepth::k16Bit, SampleDepth::k12Bit}) {
    // The enumerator's value is taken as the highest code, so half of range is the code for no
    // difference.
    const int range = static_cast<int>(depth) + 1;
    const Grid scene(74, 8, [=](int x, int y) { return noiseAt(x, y, range); });
    const Grid expected(74, 8, [&](int x, int y) {
      if (channelOfSite(x, y) == 1) return scene(x, y);
      // Counts only neighbours inside the mosaic: the red site at (73, 0) has two, the one at (1,
      // 0) three.
      const double sum = (x > 0 ? scene(x - 1, y) : 0) + (x < 73 ? scene(x + 1, y) : 0) +
                         (y > 0 ? scene(x, y - 1) : 0) + (y < 7 ? scene(x, y + 1) : 0);
      // The green mean is floored, but the halved difference is cut towards 0: a sample 3 below
      // the mean gives half the range less 1, not less 2.
      return range / 2 + std::trunc((scene(x, y) - std::floor(sum / ((x > 0) + (x < 73) + (y > 0) + (y < 7)))) / 2);
    });
    forEachSimdTarget([&](const char* target) {
      const StoredMosaic stored(scene);
      forwardInterPlane(stored.planes(), depth);
      EXPECT_EQ(largestDifference(stored.mosaic(), expected), 0) << target << ", range " << range;
    });
  }
}

// Takes the plane by value and changes it while walking over it, so a spike that is already
// removed no longer counts in the surroundings of later samples. The outermost ring is left as it
// is.
Grid modelHotPixels(Grid plane, double strength) {
  for (int y = 1; y < plane.height() - 1; ++y) {
    for (int x = 1; x < plane.width() - 1; ++x) {
      std::vector<double> around;
      for (const int i : {0, 1, 2, 3, 5, 6, 7, 8}) around.push_back(plane(x + i % 3 - 1, y + i / 3 - 1));
      const double mean = std::floor(std::reduce(around.begin(), around.end()) / 8);
      const auto [least, most] = std::ranges::minmax(around);
      const double spread = std::max(most - mean, mean - least);
      // With seven neighbours of 100 and one of 101 the mean is 100 and the spread 1; at strength
      // 11 a sample of 111 stays and one of 112 becomes 100. A flat surrounding has no spread and
      // never triggers.
      if (plane(x, y) >= most && spread > 0 && (plane(x, y) - mean) / spread > strength) plane(x, y) = mean;
    }
  }
  return plane;
}

TEST(HotPixels, GoInRasterOrder) {
  // Spikes of many heights and so close that one's removal often decides about the next.
  const Grid mosaic(150, 120, [](int x, int y) {
    return 100 + noiseAt(x, y, 2) + (noiseAt(x, y, 5, 1) == 0 ? std::exp2(noiseAt(x, y, 16, 2)) : 0);
  });
  forEachSimdTarget([&](const char* target) {
    for (const int strength : {3, 11}) {
      const StoredMosaic before(mosaic), after(mosaic);
      suppressHotPixels(after.planes(), strength);
      for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(
            largestDifference(Grid(after.planes().all()[i]), modelHotPixels(Grid(before.planes().all()[i]), strength)),
            0)
            << target;
      // Guards against a pass in which hardly anything was hot.
      EXPECT_GT(shareBeyond(after.mosaic(), mosaic, 0), 0.01);
    }
  });
}

TEST(ListedPixels, AreReplacedAsTheirKindSays) {
  // The lower of the two middle values, not their mean of 4.5.
  EXPECT_EQ(median8({8, 1, 7, 2, 6, 3, 5, 4}), 4);

  // Indexed by row and column of the quad: greens 1000 and 2000, red 300, blue 700. A user point
  // on a green site expects 1500, halfway between both greens; a replaced sensor entry at (4, 4)
  // expects its own plane's 1000.
  constexpr double kPlaneLevels[2][2] = {{1000, 300}, {700, 2000}};
  const struct {
    PixelFixEntry entry;
    double sample, expected;
    bool userPoints = true;
  } cases[] = {
      {{PIXEL_FIX_USER, 4, 4}, 9000, 1500},  // Four of each green.
      {{PIXEL_FIX_USER, 5, 5}, 9000, 1500},
      {{PIXEL_FIX_USER, 11, 0}, 9000, 300},
      {{PIXEL_FIX_USER, 0, 11}, 9000, 700},
      {{PIXEL_FIX_USER, 4, 4}, 9000, 9000, false},
      {{PIXEL_FIX_SENSOR, 4, 4, 65535}, 5, 1000, false},
      {{PIXEL_FIX_SENSOR, 4, 4, 2001}, 2000, 1000},
      {{PIXEL_FIX_SENSOR, 4, 4, 2000}, 2000, 2000},  // Not below its level.
      {{PIXEL_FIX_SENSOR, 4, 4, 9000}, 1300, 1300},  // Too small a step,
      {{PIXEL_FIX_SENSOR, 4, 4, 9000}, 3520, 3520},  // too large a one,
      {{PIXEL_FIX_SENSOR, 4, 4, 9000}, 3510, 1000},  // and just small enough.
      {{3, 4, 4, 65535}, 9000, 9000},
  };
  for (const auto& [entry, sample, expected, userPoints] : cases) {
    Grid mosaic(12, 12, [&](int x, int y) { return kPlaneLevels[y % 2][x % 2]; });
    mosaic(entry.x, entry.y) = sample;
    const StoredMosaic stored(mosaic, 4);
    // An entry at the edge, such as (11, 0), has neighbours outside the mosaic, so the borders are
    // filled first.
    mirrorPlaneBorders(stored.planes(), 4);
    // The first two lie outside the 12 by 12 mosaic and must change nothing.
    const PixelFixEntry entries[] = {{PIXEL_FIX_USER, 65535, 0}, {PIXEL_FIX_SENSOR, 0, 65535, 65535}, entry};
    const FrameDecodeOptions options = {
        .pixelFixMode = userPoints, .pixelFixParameter = 0.25f, .pixelFixEntries = entries};

    // With the flag at 1 the call must leave the planes alone. It goes back to 0 for the second
    // call, which works on the same planes, and for later tests.
    setFeatureFlag(FLAG_PIXEL_CORRECTION_MODE, 1);
    fixListedPixels(stored.planes(), options);
    setFeatureFlag(FLAG_PIXEL_CORRECTION_MODE, 0);
    EXPECT_EQ(largestDifference(stored.mosaic(), mosaic), 0);

    fixListedPixels(stored.planes(), options);
    mosaic(entry.x, entry.y) = expected;
    EXPECT_EQ(largestDifference(stored.mosaic(), mosaic), 0) << "kind " << entry.kind << ", sample " << sample;
  }
}

}  // namespace
}  // namespace k7z::test
