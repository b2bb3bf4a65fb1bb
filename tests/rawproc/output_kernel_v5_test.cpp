/*
 * Checks the output stage for colour version 5, whose paint controls work on integer codes in hue,
 * saturation and lightness. The fixture turns an image into planes, runs the job and reads the
 * 16-bit pixels back; with its near-transparent tables, the output shows the paint codes directly.
 * Single controls are checked on hand-computed colours, and scattered combinations against
 * paintModel, which must match exactly. The front end before the paint gets its own
 * single-precision model, whose codes are then passed through paintModel.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "color/grade/grade_parameters.h"
#include "color/tables/lut_set.h"
#include "paint_model.h"
#include "rawproc/output/output_stage.h"
#include "rgb16_buffer.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

using Color = std::array<double, 3>;
using Block = GradeParameterBlock;

RgbGrids imageOf(int width, int height, const std::function<double(int x, int y, int c)>& value) {
  const auto channel = [&](int c) { return Grid(width, height, [&](int x, int y) { return value(x, y, c); }); };
  return {channel(0), channel(1), channel(2)};
}

// The tables of a new fixture change nothing: black takes off what the pedestal adds, and the tone tables count up.
class KernelV5 : public testing::Test {
 protected:
  KernelV5() {
    auto ramp = std::make_shared<ChannelTable>();
    // Entry i holds about i + 0.9, so truncation yields i again, whereas an output that rounded
    // would come out one code too high.
    std::iota(ramp->begin(), ramp->end(), 0.9f);
    tables.outputTables = {ramp, ramp, ramp};
  }

  // The pixels must have room for the whole image in the job's output format. The job keeps the
  // pointer after the call, so each run sets it anew.
  bool run(const RgbGrids& image, void* pixels) {
    const PlaneStore store(3, image[0].width(), image[0].height());
    for (size_t c = 0; c < 3; ++c) image[c].copyTo(store[c]);
    job.outputBuffer = pixels;
    return runOutputStage(job, PlaneSource(store[0], store[1], store[2]));
  }

  RgbGrids paint(const RgbGrids& image) {
    Rgb16Buffer buffer({static_cast<size_t>(image[0].width()), static_cast<size_t>(image[0].height())});
    EXPECT_TRUE(run(image, buffer.data()));
    return buffer.pixels();
  }

  Color paint(const Color& color) {
    const RgbGrids out = paint(imageOf(1, 1, [&](int, int, int c) { return color[c]; }));
    return {out[0](0, 0), out[1](0, 0), out[2](0, 0)};
  }

  // Black is 16 times this level, so 4 removes exactly the pedestal of 64.
  LutSet tables = {.clipLevels = Vec3::all(1), .blackLevel = 4};
  OutputJob job = {.lutSet = &tables, .colorVersion = 5, .outputFormat = OUTPUT_RGB16};
};

TEST_F(KernelV5, EveryGreySurvivesTheRoundTripThroughHsl) {
  // The 256 by 256 image holds each 16-bit code exactly once.
  const RgbGrids greys = imageOf(256, 256, [](int x, int y, int) { return 256 * y + x; });
  // A gain of 1024 is neutral. This one is almost four times as strong, so any false saturation in
  // a grey would be magnified.
  job.gradeParameters.saturationGain = 4092;
  forEachSimdTarget([&](const char* target) { EXPECT_EQ(largestDifference(paint(greys), greys), 0) << target; });
}

TEST_F(KernelV5, EachControlOnKnownValues) {
  struct Case {
    const char* name;
    std::function<void(Block&)> set;
    Color in, out;
  };
  // The lightness is the mean of the largest and smallest channel: 4000 for dark, in the low-key
  // zone, and 50000 for bright, in the knee zone.
  const Color dark = {6000, 2000, 2000}, bright = {60000, 40000, 40000};
  const auto lowKey = [](Block& b) { b.lowKeyEnabled = 1, b.lowKeyGain = 512; };
  const auto kneeSaturation = [](Block& b) { b.kneeSatEnabled = 1, b.kneeSatGain = 0; };
  // Covers hues near red, turns them back by a third of the circle to blue, and takes 512 off the
  // neutral saturation gain of 1024, which halves the saturation.
  const auto redAxis = [](Block& b) { b.hueRanges[0] = {1, 0, 4095, -21845, -512}; };
  // Three traced by hand: bias, gain and flare give (3000 - 64) * 2 + 128 = 6000. The knee halves
  // the 8000 above 56000, so 64000 becomes 60000. A saturation gain of 2048 doubles the spread of
  // dark around its lightness of 4000, from 2000 to 4000, which gives (8000, 0, 0).
  const Case cases[] = {
      {"pure red", [](Block&) {}, {65535, 0, 0}, {65535, 0, 0}},
      {"bias, gain, flare",
       [](Block& b) { b.inputBias[0] = -64, b.gain[0] = 8192, b.flareBias[0] = 128; },
       {3000, 2000, 2000},
       dark},
      {"knee",
       [](Block& b) { b.kneeEnabled[0] = 1, b.kneePoint[0] = 56000, b.kneeSlope[0] = 16384; },
       {64000, 40000, 40000},
       bright},
      {"saturation", [](Block& b) { b.saturationGain = 2048; }, dark, {8000, 0, 0}},
      {"low key", lowKey, dark, {5000, 3000, 3000}},
      {"above low key", lowKey, bright, bright},
      {"knee saturation", kneeSaturation, bright, {50000, 50000, 50000}},
      {"below the knee", kneeSaturation, dark, dark},
      {"low key wins",
       [&](Block& b) { lowKey(b), kneeSaturation(b), b.kneeSatThreshold = 0; },
       dark,
       {5000, 3000, 3000}},
      {"multi-matrix", redAxis, dark, {3000, 3000, 5000}},
      {"another hue", redAxis, {2000, 6000, 2000}, {2000, 6000, 2000}},
      {"white clip",
       [](Block& b) { b.whiteClipEnabled = 1, b.whiteClipLevel[0] = 50000; },
       bright,
       {50000, 40000, 40000}},
      {"ceiling", [](Block& b) { b.whiteClipEnabled = 1, b.lightnessCeiling = 45000; }, bright, {45000, 45000, 45000}},
      {"black", [](Block& b) { b.blackBias[1] = -2163, b.blackBias[2] = 500; }, dark, {6000, 0, 2500}},
  };
  for (const Case& known : cases) {
    // The assignment runs first and yields the block itself, so each case starts from neutral and
    // none inherits a control from the one before.
    known.set(job.gradeParameters = neutralGradeParameters());
    EXPECT_EQ(paint(known.in), known.out) << known.name;
  }
}

// Every control somewhere in, or at an end of, its range.
Block scatteredBlock(int seed) {
  int draws = 0;
  const auto any = [&] {
    // The noise is wider than the allowed range, so a good share of the draws is clamped to
    // exactly -10000 or 10000 and tests the ends.
    return std::clamp(static_cast<int32_t>(noiseAt(draws++, 0, 26001, seed)) - 13000, -10000, 10000);
  };
  const auto levels = [&] { return PaintLevels{any(), any() / 4, any() / 4, any() / 4}; };
  GradeSettings grade;
  // Seed 4 replaces the drawn white gain with fixed large values of both signs.
  grade.setWhiteGain(seed == 4 ? 60000 : 0, seed == 4 ? PaintLevels{48000, 0, -48000, -48000} : levels());
  grade.setBlack(levels());
  grade.setFlare(levels(), true);
  grade.setKnee(levels(), levels(), seed % 2 == 0);
  grade.setWhiteClip(levels(), seed % 4 == 1);
  grade.setSaturation(10000 + any(), true);
  grade.setLowKeySaturation(10000 + any(), seed % 4, seed % 5 != 0);
  grade.setKneeSaturation(10000 + any(), seed % 5 != 1);
  MultiMatrixSection axes;
  for (MultiMatrixAxis& axis : axes) axis = {any(), any()};
  grade.setMultiMatrix(axes, seed % 4 != 3);
  // The remainder by 3 picks the detail filter: 1 the simple one, 2 the extended one, and 0 none.
  // Seed 1 also fixes the first detail control at its upper end.
  if (seed % 3 == 1) grade.setDetail(seed == 1 ? 10000 : any(), any(), any() / 20 - 9500, true);
  if (seed % 3 == 2) grade.setDetailExtended({any(), any() / 2, any(), any(), any(), any() / 2 - 5000}, true, true);
  // Seeds above 12 then overwrite the filter's saturation and hue ranges in the finished block, so
  // that only some pixels pass the filter's gate.
  Block block = buildGradeParameterBlock(grade, true, 1);
  if (seed > 12)
    block.filterSatRange = {9000, 50000}, block.filterHueRangeA = {0, 9000}, block.filterHueRangeB = {30000, 60000};
  return block;
}

TEST_F(KernelV5, MatchesTheIntegerModelExactlyAcrossTilesAndAtEdges) {
  // The large size is meant to span tiles. The small ones have rows or columns with no neighbour
  // on one side or on either, where the 3 by 3 filter has to handle the edge.
  for (const auto& [width, height] : {std::pair{499, 131}, {37, 1}, {1, 5}, {1, 1}, {2, 2}}) {
    // Rough on the left, where channels also tie and clip, and finely grained on the right.
    const RgbGrids image = imageOf(width, height, [](int x, int y, int c) {
      if (x < 100) return y % 2 ? noiseAt(x, y, 65536, c) : noiseAt(x, y, 4, c) * 21845;
      return noiseAt(x / 9, y / 9, 50000, c) + noiseAt(x, y, 1500, c);
    });
    for (int seed = 0; seed < 18; ++seed) {
      job.gradeParameters = scatteredBlock(seed);
      const RgbGrids expected = paintModel(image, job.gradeParameters);
      // The structured binding gets a named copy, since not every compiler lets a lambda capture
      // one directly.
      forEachSimdTarget([&, columns = width](const char* target) {
        EXPECT_EQ(largestDifference(paint(image), expected), 0) << target << " seed " << seed << " width " << columns;
      });
    }
  }
}

TEST_F(KernelV5, FrontEndBalancesHighlightsAndAppliesTheMatrixAboveBlack) {
  tables.clipLevels = {0.25f, 1, 1};
  tables.blackLevel = 50;
  tables.matrix.linear = {{0.5f, 0, 0}, {0.25f, 0.5f, 0}, {0.25f, 0, 0.75f}};
  // Red is at twice its clip level, so the others double: (32767.5, 20800, 20800) and then 800 less.
  const Color seen = paint(Color{32768, 10400, 10400}), expected = {15984 + 64, 17992 + 64, 22992 + 64};
  // After black the colour is about (31967.5, 20000, 20000). Green is then 0.25 * 31967.5 + 0.5 *
  // 20000, about 17992, plus the pedestal. The tolerance leaves room for rounding in the front end
  // and on the way through HSL.
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], expected[c], 2);
}

// The front end in single precision, each product rounded before it is added: black, the matrix, 64 and rounding.
RgbGrids frontEndModel(const RgbGrids& linear, const LutSet& tables) {
  const float black = 16 * static_cast<float>(tables.blackLevel);
  RgbGrids codes = linear;
  for (int y = 0; y < linear[0].height(); ++y) {
    for (int x = 0; x < linear[0].width(); ++x) {
      const float r = static_cast<float>(linear[0](x, y)) - black, g = static_cast<float>(linear[1](x, y)) - black,
                  b = static_cast<float>(linear[2](x, y)) - black;
      for (size_t c = 0; c < 3; ++c) {
        const Vec3& row = tables.matrix.linear[c];
        // A fused multiply-add would skip the rounding of a product and could move the result
        // across a code boundary, which the exact comparison would report.
        const float rr = row[0] * r, gg = row[1] * g, bb = row[2] * b;
        const float value = rr + gg + bb + 64;
        // The cap comes before the half is added, so the largest result is 65535.5, which
        // truncates to 65535.
        codes[c](x, y) = value < 0 ? 0 : std::trunc(std::min(value, 65535.0f) + 0.5f);
      }
    }
  }
  return codes;
}

TEST_F(KernelV5, FrontEndRoundsEachProductAsTheModelDoes) {
  // The clip levels stay at 1, so no highlight needs balancing and frontEndModel can leave that
  // step out.
  tables.blackLevel = 100;
  tables.matrix.linear = {{1.7215f, -0.5531f, -0.1684f}, {-0.1823f, 1.3907f, -0.2084f}, {0.0466f, -0.4597f, 1.4131f}};
  const RgbGrids image = imageOf(320, 320, [](int x, int y, int c) {
    return x < 160 ? noiseAt(x, y, 65536, c) : noiseAt(x / 8, y / 8, 60000, c) + noiseAt(x, y, 3000, c);
  });
  const RgbGrids expected = paintModel(frontEndModel(image, tables), job.gradeParameters);
  forEachSimdTarget([&](const char* target) { EXPECT_EQ(largestDifference(paint(image), expected), 0) << target; });
}

TEST_F(KernelV5, FloatsAreTruncatedCodesAndHalfFloatsAreRefused) {
  const RgbGrids grey = imageOf(1, 1, [](int, int, int) { return 32767; });
  std::array<float, 4> pixel{};
  job.outputFormat = OUTPUT_RGB_HALF;
  EXPECT_FALSE(run(grey, pixel.data()));
  job.outputFormat = OUTPUT_BGRA_FLOAT_BOTTOM_UP;
  // Table entry 32767 holds about 32767.9, so the expected 32767 / 65535 shows that the float is
  // made from a truncated code.
  ASSERT_TRUE(run(grey, pixel.data()));
  EXPECT_EQ(pixel, (std::array{32767.0f / 65535, 32767.0f / 65535, 32767.0f / 65535, 1.0f}));
}

}  // namespace
}  // namespace k7z::test
