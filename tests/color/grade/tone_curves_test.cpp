/*
 * Follows a tone curve through its stages, from the ramp with gamma and black gamma, through the
 * look and the output encoding, to the 16-bit table and the per-channel tables of a LutSet. Early
 * tests check the ramp and its segments alone. Later ones compare whole curves with fixed numbers
 * and with a model written out here. The last starts from ProcessingSettings and checks that the
 * switched-on sections reach the right channel.
 */
#include "color/grade/tone_curves.h"

#include "../color_matchers.h"
#include "color/grade/channel_curves.h"
#include "color/math/user_curve.h"

namespace k7z {
namespace {

TEST(ToneRamp, IsStraightWhenNeutralAndLiftsOnlyTheBlackRange) {
  const std::vector<float> neutral = buildToneRamp({});
  for (size_t i = 0; i < kToneCurveSize; ++i) ASSERT_NEAR(neutral[i], static_cast<double>(i) / 4095, 2e-6) << i;

  // Entry 100 would be 0.0244 on the straight ramp, so it is nearly doubled, while entry 1500 lies
  // above the black range and must match exactly.
  const std::vector<float> lifted = buildToneRamp({.blackGamma = 0.7f});
  EXPECT_NEAR(lifted[100], 0.0455, 1e-4);
  EXPECT_EQ(lifted[1500], neutral[1500]);
  // Values outside the accepted range give the same ramp as its ends, 0.1 and 0.55 below and 1.45
  // above.
  EXPECT_EQ(buildToneRamp({.gamma = 0.05f, .blackGamma = 0.3f}), buildToneRamp({.gamma = 0.1f, .blackGamma = 0.55f}));
  EXPECT_EQ(buildToneRamp({.gamma = 2, .blackGamma = 2}), buildToneRamp({.gamma = 1.45f, .blackGamma = 1.45f}));
}

TEST(GammaSegments, FittedRowsJoinUpAndFallBetweenTheKnownOnes) {
  // Starting the previous curve at 1 lets the first pass go through the same comparison as the
  // rest.
  std::vector<float> previous(kToneCurveSize, 1), curve(kToneCurveSize);
  // Half keys cover gamma 0.1 to 1.45 in steps of 0.005. Even ones fall on a fitted row, such as
  // 90 for 0.45, and odd ones halfway between two rows.
  for (int halfKey = 20; halfKey <= 290; ++halfKey) {
    fillGammaCurve(curve, static_cast<float>(halfKey) / 200);
    const float toeStep = curve[73] - curve[72];
    // The toe ends between these two. Only the rows themselves are made to meet there.
    if (halfKey % 2 == 0) {
      EXPECT_NEAR(curve[74] - curve[73], toeStep, 0.05f * toeStep) << halfKey;
    }
    // A larger gamma must give a darker curve, both in the toe and well above it. An interpolated
    // row that strays outside its neighbours fails here.
    EXPECT_LT(curve[40], previous[40]) << halfKey;
    EXPECT_LT(curve[2000], previous[2000]) << halfKey;
    previous = curve;
  }
}

// The expected values were worked out apart from the library, in double precision.
TEST(ToneCurve, ForEachOutputAndShape) {
  constexpr size_t kEntries[] = {10, 50, 500, 3000};
  // The first and last cases differ only in black gamma and its range, so entries 10 and 50 change
  // while 500 and 3000 are the same.
  const std::pair<ToneShape, std::array<double, 4>> cases[] = {
      {{0.45f, 1.00f, 3, OUTPUT_CURVE_GAMMA24}, {0.04171, 0.08157, 0.32772, 0.87832}},
      {{0.36f, 0.70f, 2, OUTPUT_CURVE_GAMMA24}, {0.06514, 0.11929, 0.37041, 0.88632}},
      {{0.45f, 1.00f, 3, OUTPUT_CURVE_PQ}, {0.11741, 0.27095, 0.52823, 0.71793}},
      {{0.60f, 1.30f, 2, OUTPUT_CURVE_PQ}, {0.08317, 0.22067, 0.50352, 0.71368}},
      {{0.45f, 1.00f, 3, OUTPUT_CURVE_HLG}, {0.07225, 0.16410, 0.66394, 0.95230}},
      {{0.52f, 0.60f, 0, OUTPUT_CURVE_HLG}, {0.07997, 0.14578, 0.64356, 0.94954}},
      {{0.45f, 1.20f, 1, OUTPUT_CURVE_GAMMA24}, {0.03276, 0.07121, 0.32772, 0.87832}},
  };
  for (size_t index = 0; const auto& [shape, expected] : cases) {
    const std::vector<float> curve = buildToneCurve(shape);
    EXPECT_NEAR(curve[0], 0, 1e-3);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(curve[kEntries[i]], expected[i], 2e-4) << "case " << index;
    ++index;
  }
}

// The ramp through the look, then the output's encoding, each as its formula reads in single precision.
std::vector<float> toneCurveModel(const ToneShape& shape) {
  // The look darkens the shadows, taking 0.1 to 0.02, and meets the straight line again from 0.33
  // upwards.
  const UserCurve look({{{0, 0}, {0.1f, 0.02f}, {0.33f, 0.33f}, {0.7f, 0.7f}, {1, 1}}});
  const float headroom = headroomFactor(shape.type), scale = 1;
  std::vector<float> curve = buildToneRamp(shape);
  for (float& value : curve) {
    // The look works on levels where diffuse white is 1, hence the headroom is multiplied in
    // before it and divided out again after.
    const float in = look.apply(headroom * value) / headroom;
    if (shape.type == OUTPUT_CURVE_PQ) {
      // PQ is defined against 10000 nits. With a peak of 1000 the divisor is 10, so a full-scale
      // input is encoded as a tenth of the PQ range.
      const float peak = 1000, divisor = peak < 400 ? 25 : 10000 / std::min(peak, 10000.0f);
      const float y = std::pow(in * scale / divisor, 0.1593017578125f);
      value = std::pow((0.8359375f + 18.8515625f * y) / (1 + 18.6875f * y), 78.84375f);
    } else if (shape.type == OUTPUT_CURVE_HLG) {
      // The power is 1 / 1.2, which undoes the system gamma of HLG before the signal is encoded.
      const float v = std::clamp(in * scale, 0.0f, 1.0f), e = std::clamp(std::pow(v, 0.8333333f), 0.0f, 1.0f);
      // The two branches meet at 1/12, where both give 0.5.
      value = e <= 1.0f / 12 ? std::sqrt(3 * e) : 0.17883277f * std::log(12 * e - 0.28466892f) + 0.55991073f;
    } else {
      value = std::pow(std::clamp(in * scale, 0.0f, 1.0f), 0.41666666f);
    }
  }
  return curve;
}

TEST(ToneCurve, EncodesAsTheFormulasRead) {
  for (const OutputCurveType type : {OUTPUT_CURVE_PQ, OUTPUT_CURVE_HLG, OUTPUT_CURVE_GAMMA24}) {
    for (const ToneShape& shape : {ToneShape{}, ToneShape{0.3f, 0.6f, 0}, ToneShape{1.2f, 1.4f, 2}}) {
      // The type in the loop's shape is not used; it is filled in here, and both sides must get
      // the same one.
      const std::vector<float> curve = buildToneCurve({shape.gamma, shape.blackGamma, shape.blackRange, type}),
                               expected = toneCurveModel({shape.gamma, shape.blackGamma, shape.blackRange, type});
      size_t differing = 0;
      // Compares bit for bit, so a change in the order of the library's float operations can fail
      // this even when the result is as accurate. A NaN counts as a difference too.
      for (size_t i = 0; i < kToneCurveSize; ++i) differing += curve[i] != expected[i];
      EXPECT_EQ(differing, 0) << "type " << type << ", gamma " << shape.gamma;
    }
  }
}

// Entry i sits at code 16 * i + 8: code 24 is exactly entry 1, and code 9 lies a sixteenth of the
// way from entry 0. Codes below 8 or above 65528 take the end values.
TEST(ToneCurve, EntriesLandInTheMiddleOfTheirCodes) {
  std::vector<float> ramp(kToneCurveSize);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 4095;
  const auto table = expandToneCurve(ramp);
  for (const size_t code : {0, 8, 9, 24, 30001, 65527, 65528, 65535})
    EXPECT_NEAR((*table)[code], std::clamp((static_cast<double>(code) - 8) / 16 / 4095, 0.0, 1.0) * 65535, 0.05)
        << code;
}

TEST(ChannelCurves, TakeTheSectionsThatAreSwitchedOn) {
  ProcessingSettings settings = vym2Settings();
  // The shared settings are of version 4, for which no channel curves are built.
  EXPECT_FALSE(buildChannelCurves(settings));
  settings.colorVersion = 5;
  settings.gradeSectionMask = GRADE_PRESENT;
  settings.gammaSection = {.step = 40, .levels = {.master = 500, .red = -900}};
  settings.blackGammaSection = {.levels = {.master = 10000, .blue = -3000}, .range = 2};
  settings.userMatrixSection = {10000, 0, 0, 0, 0, -5000};
  const LutSet plain = buildChannelCurves(settings).value();
  // The sections hold values but their mask bits are not set, so the table must equal that of the
  // default shape.
  EXPECT_EQ(*plain.outputTables[0], *expandToneCurve(buildToneCurve({})));
  const Vec3 white = plain.matrix.linear * plain.clipLevels;
  EXPECT_THAT(white, isNear(Vec3::all(white[1]), 1e-3f));

  settings.gradeSectionMask |= GRADE_GAMMA | GRADE_BLACK_GAMMA | GRADE_USER_MATRIX;
  settings.gammaCurve = GAMMA_HLG;
  const LutSet painted = buildChannelCurves(settings).value();
  // Step 40 is 0.40 and a level of 100 adds 0.01. Master 500 gives 0.45, and red's -900 on top of
  // it 0.36. Black gamma is 1 at 10000, and blue at 7000 gets 0.7.
  const ToneShape shapes[] = {
      {0.36f, 1, 2, OUTPUT_CURVE_HLG}, {0.45f, 1, 2, OUTPUT_CURVE_HLG}, {0.45f, 0.7f, 2, OUTPUT_CURVE_HLG}};
  for (size_t c = 0; c < 3; ++c)
    EXPECT_TRUE(*painted.outputTables[c] == *expandToneCurve(buildToneCurve(shapes[c]))) << c;
  const Vec3 pixel{0.3f, 0.5f, 0.2f}, before = plain.matrix.linear * pixel;
  // The user matrix terms 10000 and -5000 become 0.2 and -0.1, the shares of the green output that
  // are added to red and blue.
  EXPECT_THAT(painted.matrix.linear * pixel, isNear(before + Vec3{0.2f, 0, -0.1f} * before[1], 1e-5f));
}

}  // namespace
}  // namespace k7z
