// Each stage of the colour-version-4 pipeline on values whose answer is known.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "kernels/encode_rows.h"
#include "kernels/linear_rows.h"
#include "kernels/look_rows.h"
#include "support/simd_targets.h"
#include "support/square_law.h"

namespace k7z::test {
namespace {

struct Case {
  Vec3 in, out;
};

// The cases share a row, so each also shows that a lane is not disturbed by what its neighbours need.
void expectStage(const std::function<void(RgbRow&)>& stage, float tolerance, const std::vector<Case>& cases) {
  forEachSimdTarget([&](const char* target) {
    // Stages work in place, so each target needs a fresh row. The flat index runs through channels
    // first: i = 4 is channel 1 of case 1.
    RgbRow row{};
    row.span.count = cases.size();
    for (size_t i = 0; i < 3 * cases.size(); ++i) row[i % 3][i / 3] = cases[i / 3].in[i % 3];
    stage(row);
    for (size_t i = 0; i < 3 * cases.size(); ++i)
      EXPECT_NEAR(row[i % 3][i / 3], cases[i / 3].out[i % 3], tolerance) << target << ", case " << i / 3;
  });
}

TEST(LinearizeRow, GivesTheSquareLawOfEverySample) {
  const std::pair<SampleEncoding, uint32_t> laws[] = {{SampleEncoding::kSquareLaw65535, 65535},
                                                      {SampleEncoding::kDctCurve, 65535},
                                                      {SampleEncoding::kSquareLaw65536, 65536}};
  forEachSimdTarget([&](const char* target) {
    RowBuffer<uint16_t> samples{};
    RgbRow row;
    for (const auto& [encoding, divisor] : laws) {
      // kMaxRowLength must divide 65536, or the samples of the last row would wrap to 0 while the
      // code compared with them ran past 65535.
      for (size_t first = 0; first < 65536; first += kMaxRowLength) {
        for (size_t i = 0; i < kMaxRowLength; ++i) samples[1][i] = static_cast<uint16_t>(first + i);
        linearizeRow({{0, 0, kMaxRowLength}, samples.from(0)}, {encoding}, row);
        for (size_t i = 0; i < kMaxRowLength; ++i) {
          const auto code = static_cast<uint32_t>(first + i);
          ASSERT_EQ(row[1][i], squareLawValue(code, divisor)) << target << ", sample " << code << " / " << divisor;
        }
      }
    }
  });
}

TEST(LinearizeRow, RebuildsRedAndBlueWithinRange) {
  // Red and blue arrive as half their difference from green, centred on 32768: 2 * (50000 - 32768)
  // + 30000 = 64464. The first pixel would get -15536 and 84464, hence 0 and 65535.
  RowBuffer<uint16_t> samples = {{{10000, 50000}, {30000, 30000}, {60000, 32768}}};
  expectStage(
      [&](RgbRow& row) {
        // The input is in samples, so the cases leave theirs empty.
        linearizeRow({row.span, samples.from(0)}, {.colorDifferences = true}, row);
      },
      0, {{{}, {0, 30000, 65535}}, {{}, {64464, 30000, 30000}}});
}

// With blue at 65535 and its factor 0.5, the others double: 30000 becomes 60000. Red at 65535 with
// factor 1 leaves them alone. Black must stay zero, not turn into NaN.
TEST(BalanceClippedChannels, KeepsTheLargestAndLiftsTheRest) {
  expectStage(
      [](RgbRow& row) {
        balanceClippedChannels(row, {1, 1, 0.5f});
      },
      0.02f,
      {{{70000, 65000, 15000}, {70000, 69428.55f, 16021.97f}},
       {{30000, 20000, 65535}, {60000, 40000, 65535}},
       {{65535, 100, 32000}, {65535, 100, 32000}},
       {{0, 0, 0}, {0, 0, 0}}});
}

// What counts is the ratio to the largest channel: 0 beside 3000 rises to 53.84, while 100 beside
// 1000 stays. Lifting green from -200 does not move blue's 500. Without a positive channel the
// pixel passes unchanged.
TEST(RatioSoftFloor, BendsEachLowChannelOnItsOwn) {
  expectStage(applyRatioSoftFloor, 0.006f,
              {{{1000, -200, 500}, {1000, 0.1655f, 500}},
               {{1000, -1500, 20}, {1000, 0, 27.20f}},
               {{100, 3000, 0}, {107.19f, 3000, 53.84f}},
               {{300, 100, 1000}, {300, 100, 1000}},
               {{1000, 1000, -300}, {1000, 1000, 0.01f}},
               {{0, -10, -20}, {0, -10, -20}}});
}

// The middle channel keeps its relative place between the smallest and the largest: in 1000, 200,
// -500 it lies 700 / 1500 of the way up, so once -500 becomes 0 it moves to 466.67. The limit
// depends on which channel leads: a ratio of 0.1 moves under blue but not under red. Two equal
// largest channels leave the pixel as it is.
TEST(CompressColorRatios, MovesBothLesserChannels) {
  expectStage(compressColorRatios, 0.006f,
              {{{1000, 500, 10}, {1000, 506.12f, 22.12f}},
               {{100, 3000, 0}, {152.05f, 3000, 53.84f}},
               {{300, 100, 1000}, {375.59f, 197.19f, 1000}},
               {{1000, 300, 100}, {1000, 300, 100}},
               {{1000, 200, -500}, {1000, 466.67f, 0}},
               {{1000, 500, -2000}, {1000, 833.33f, 0}},
               {{-2000, 500, 1000}, {0, 833.33f, 1000}},
               {{1000, 1000, -300}, {1000, 1000, -300}},
               {{0.5f, 0.2f, -0.1f}, {0.5f, 0.2f, -0.1f}},
               {{-5, -10, -20}, {-5, -10, -20}}});
}

// The factor 2 applies before the curve: 0.09 of full scale becomes 0.18 and encodes to a third.
// -327.675 is -0.005 of full scale, doubled to -0.01, where the curve crosses zero; lower input
// stays negative.
TEST(EncodeQlog10, MeetsTheCurvesAnchors) {
  expectStage([](RgbRow& row) { encodeQlog10(row, 2); }, 2e-7f,
              {{{0, 0.09f * 65535, 32767.5f}, {0.09155148f, 0.3333329f, 0.4934485f}},
               {{65535, -500, -327.675f}, {0.5601746f, -0.0798987f, 0}}});
}

// Gain, lift and power apply in that order: 0.3 * 2 - 0.1 = 0.5, whose square root is 0.7071068.
// 0.04 gives -0.02, which a power of 0.5 would turn into NaN, so it passes as it is.
TEST(ApplyCdl, SkipsThePowerOfWhatIsNotPositive) {
  expectStage(
      [](RgbRow& row) {
        applyCdl(row, {.gain = {2, 1, 1}, .lift = {-0.1f, 0.1f, 0}, .gamma = {0.5f, 1, 4}});
      },
      1e-6f, {{{0.3f, 0.3f, 0.5f}, {0.7071068f, 0.4f, 0.0625f}}, {{0.04f, -0.3f, 1e-30f}, {-0.02f, -0.2f, 0}}});
}

// An edge of 33 has 32 cells, so 1 falls on the last lattice point, which has no next one to blend
// with. NaN reads as 0, and anything out of range is clamped.
TEST(LookupLut3D, InterpolatesOnTheTopFacesAndTakesAnyInput) {
  const Lut3D identity(33);
  expectStage([&](RgbRow& row) { lookupLut3D(row, identity); }, 1e-6f,
              {{{0.3f, 0.3f, 1}, {0.3f, 0.3f, 1}},
               {{1, 1, 1}, {1, 1, 1}},
               {{0.51f, 0.51f, 0.51f}, {0.51f, 0.51f, 0.51f}},
               {{NAN, INFINITY, -INFINITY}, {0, 1, 0}},
               {{1e30f, -3, 0.77f}, {1, 0, 0.77f}}});
}

}  // namespace
}  // namespace k7z::test
