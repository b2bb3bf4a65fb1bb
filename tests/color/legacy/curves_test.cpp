// The expected values were worked out apart from the library, from the curves' formulas in double precision.
#include "../color_matchers.h"
#include "color/legacy/gamma_curves.h"
#include "color/legacy/legacy_lut_set.h"
#include "color/legacy/tone_curve.h"

namespace k7z {
namespace {

// Neither end is fixed, 0 maps to 0.05 and 1 to 0.95, so a builder that assumes black stays at 0
// is caught.
constexpr CurvePoints kLumaCurve{{{0, 0.05f}, {0.25f, 0.2f}, {0.5f, 0.55f}, {0.75f, 0.8f}, {1, 0.95f}}};

// The factor of 0.8 shows in kGammaPower, whose exponent is 1 / 0.8 = 1.25: an input of 4 gives
// 5.65685.
CurveBuildParams withCurve(int32_t code) {
  return {.output = {.gammaCurve = code, .gammaFactor = 0.8f}, .blackLevel = 120, .whiteLevel = 800};
}

ProcessingSettings settingsOfVersion(int32_t version, int32_t gamma) {
  ProcessingSettings settings = vym2Settings();
  settings.colorVersion = version;
  settings.gammaCurve = gamma;
  settings.sensorBlackLevel = 64;
  return settings;
}

// What a kernel makes of linear camera codes.
Vec3 develop(const LutSet& set, const Vec3& codes, int droppedBits = 0) {
  // The matrix gives a 16-bit table index. Versions 1 and 2 use tables of 4096 entries, so their
  // callers drop 4 bits. An index outside the table makes at() throw.
  Vec3 out = set.matrix * codes;
  for (size_t c = 0; c < 3; ++c) out[c] = set.outputTables[c]->at(std::lround(out[c]) >> droppedBits);
  return out;
}

TEST(GammaCurves, OfVersion3) {
  // Each input is exact in half precision, so rounding the input adds nothing to the error. The
  // last one checks the curves far above white, where several go past 1.
  constexpr float kInputs[] = {0, 1.0f / 32, 11.0f / 64, 0.75f, 4};
  const std::pair<int32_t, std::array<double, 5>> cases[] = {
      {GAMMA_LINEAR, {0.00000, 0.03125, 0.17188, 0.75000, 4.00000}},
      {GAMMA_REC709, {0.00000, 0.13204, 0.39856, 0.86655, 1.95181}},
      {GAMMA_VIDEO_FILM, {0.00000, 0.13089, 0.57175, 0.97026, 1.19067}},
      {GAMMA_LOG100, {0.00000, 0.30606, 0.62782, 0.93825, 1.29940}},
      {GAMMA_PRINT_DENSITY_685, {0.00000, 0.21887, 0.44367, 0.63258, 0.84609}},
      {GAMMA_PRINT_DENSITY_985, {0.08309, 0.46488, 0.72999, 0.92430, 1.00000}},
      {GAMMA_PRINT_DENSITY_CUSTOM, {0.00000, 0.23108, 0.49046, 0.73491, 1.00000}},
      {GAMMA_LOG100_FILM, {0.00000, 0.14677, 0.52969, 0.93789, 1.29883}},
      {GAMMA_SRGB, {0.00000, 0.19395, 0.45151, 0.88083, 1.82480}},
      {GAMMA_ZAVLOGFILM, {-0.01221, 0.22144, 0.44298, 0.63136, 0.84473}},
      {GAMMA_PRINT_FILM, {-0.00586, 0.13177, 0.39499, 0.71441, 0.95764}},
      {GAMMA_LIN_LOG_FILM, {-0.81562, 0.68301, 0.94594, 0.99191, 1.01025}},
      {GAMMA_PRINT_FILM_STEEP, {-0.00061, 0.08551, 0.42114, 0.77526, 0.98413}},
      {GAMMA_HDR2084, {0.00000, 0.14318, 0.33163, 0.50029, 0.67155}},
      {GAMMA_BT1886, {0.00000, 0.13876, 0.45146, 0.70641, 0.90266}},
      {GAMMA_QLOG12, {-0.13300, 0.16298, 0.32387, 0.44565, 0.58090}},
      {GAMMA_ACES_CC, {-0.35829, 0.22861, 0.40372, 0.52975, 0.66870}},
      {GAMMA_QLOG10, {-0.02885, 0.16657, 0.32269, 0.46439, 0.62700}},
      {kGammaPower, {0.00000, 0.01314, 0.11067, 0.69795, 5.65685}},
  };
  for (const auto& [code, expected] : cases) {
    const HalfFloatTable curve = buildGammaCurveTable(withCurve(code));
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(curve.lookup(kInputs[i]), expected[i], 2e-5) << "code " << code << " at " << kInputs[i];
  }
}

TEST(GammaCurves, MidGreyHasItsPublishedValues) {
  // Mid grey is 18 % of full scale, which in the 4096-entry table is 0.18 * 4095 = 737.1. Entry
  // 737 stands slightly below it, one reason for the wider tolerance there.
  for (const auto& [code, expected] : {std::pair{GAMMA_REC709, 0.4090}, {GAMMA_SRGB, 0.4614}}) {
    EXPECT_NEAR(buildGammaCurveTable(withCurve(code)).lookup(0.18f), expected, 2e-4);
    std::array<float, kLegacyToneCurveSize> tone;
    ASSERT_TRUE(buildLegacyToneCurve(withCurve(code), tone));
    EXPECT_NEAR(tone[737], expected, 4e-4);
  }
}

// Brightness, contrast and the luma curve are all active at once, so these numbers also fix how
// they combine. The kGammaRamp row is the exception: it remains the plain i / 4095, for example
// 737 / 4095 = 0.17998.
TEST(GammaCurves, OfVersions1And2WithBrightnessContrastAndLumaCurve) {
  constexpr size_t kEntries[] = {100, 737, 3000};
  const std::pair<int32_t, std::array<double, 3>> cases[] = {
      {GAMMA_LINEAR, {0.01972, 0.26443, 0.82181}},
      {GAMMA_REC709, {0.08879, 0.50500, 0.90711}},
      {GAMMA_VIDEO_FILM, {0.07734, 0.74421, 0.98449}},
      {GAMMA_LOG100, {0.23556, 0.71742, 0.95790}},
      {GAMMA_PRINT_DENSITY_685, {0.15441, 0.49912, 0.64426}},
      {GAMMA_PRINT_DENSITY_985, {0.35574, 0.78793, 0.93611}},
      {GAMMA_PRINT_DENSITY_CUSTOM, {0.17153, 0.56103, 0.75028}},
      {GAMMA_SRGB, {0.15048, 0.55111, 0.91716}},
      {kGammaRamp, {0.02442, 0.17998, 0.73260}},
      {kGammaPower, {0.00739, 0.18962, 0.78246}},
  };
  std::array<float, kLegacyToneCurveSize> tone;
  for (const auto& [code, expected] : cases) {
    CurveBuildParams params = withCurve(code);
    params.brightness = 1.5f;
    params.contrast = 0.3f;
    params.lumaCurve = kLumaCurve;
    ASSERT_TRUE(buildLegacyToneCurve(params, tone));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(tone[kEntries[i]], expected[i], 3e-5) << "code " << code;
  }
  // This code has a version 3 curve, but the older builder reports failure for it.
  EXPECT_FALSE(buildLegacyToneCurve(withCurve(GAMMA_QLOG10), tone));
}

TEST(ChannelTables, ChainExposureKneeCurvesAndGrade) {
  constexpr size_t kCodes[] = {400, 2000, 30000};
  // Each row holds the red, green and blue outputs at three entries. Green gets only the shared
  // controls, so it is the reference for the other two. The zeros for GAMMA_LIN_LOG_FILM come from
  // a curve that starts below zero and is held at 0 in the table.
  const std::pair<int32_t, std::vector<Vec3>> cases[] = {
      {GAMMA_LINEAR, {{0.0807f, 0.0577f, 0.1115f}, {0.0973f, 0.0696f, 0.1252f}, {0.5784f, 0.4854f, 0.5206f}}},
      {GAMMA_REC709, {{0.1556f, 0.1121f, 0.1719f}, {0.3848f, 0.2942f, 0.3511f}, {0.9184f, 0.8984f, 0.8549f}}},
      {GAMMA_ZAVLOGFILM, {{0.2598f, 0.1909f, 0.2525f}, {0.5629f, 0.4686f, 0.5062f}, {0.8902f, 0.8629f, 0.8274f}}},
      {GAMMA_LIN_LOG_FILM, {{0.0000f, 0.0000f, 0.0000f}, {0.5250f, 0.4285f, 0.4715f}, {0.9320f, 0.9154f, 0.8681f}}},
      {GAMMA_BT1886, {{0.1775f, 0.1283f, 0.1890f}, {0.5978f, 0.5069f, 0.5389f}, {0.9176f, 0.8972f, 0.8540f}}},
  };
  for (const auto& [code, expected] : cases) {
    ProcessingSettings settings = settingsOfVersion(3, code);
    settings.sensor.sensorCode = 7;  // Monochrome, so that the matrix loses nothing.
    settings.iso = 1600;
    settings.exposure = -0.5f, settings.vesk = 0.3f, settings.brightness = 2;
    settings.shadow = 0.4f, settings.contrast = 0.3f;
    settings.lumaCurve = kLumaCurve;
    // Only red gets a curve of its own and only blue a lift, gamma and gain, so a mix-up of
    // channels shows.
    settings.redCurve = {{{0, 0}, {0.25f, 0.35f}, {0.5f, 0.6f}, {0.75f, 0.8f}, {1, 1}}};
    settings.liftGammaGain[2] = {.lift = 0.02f, .gamma = 1.2f, .gain = 0.9f};
    // The set is a temporary, so its tables are taken by value; a reference would dangle after
    // this line.
    const OutputTables tables = buildLutSet(settings)->outputTables;
    for (size_t i = 0; i < expected.size(); ++i) {
      const Vec3 seen{(*tables[0])[kCodes[i]], (*tables[1])[kCodes[i]], (*tables[2])[kCodes[i]]};
      EXPECT_THAT(seen, isNear(expected[i], 2e-4f)) << "code " << code << " entry " << kCodes[i];
    }
  }
}

TEST(LegacyLutSets, EveryGammaGivesARisingTableWithinRangeAtTheControlsExtremes) {
  for (const int32_t version : {2, 3}) {
    for (int32_t gamma = 0; gamma <= GAMMA_POWER_26; ++gamma) {
      // Pushes the controls to the same side together, since values that pass one by one can still
      // leave the range when they add up.
      for (const float sign : {-1.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "version " << version << " gamma " << gamma << " sign " << sign);
        ProcessingSettings settings = settingsOfVersion(version, gamma);
        settings.toneGamma = sign < 0 ? 0 : 2.2f;
        settings.contrast = sign, settings.brightness = 10 * sign, settings.shadow = 2 * sign;
        settings.exposure = 7 * sign;
        settings.toneMapFlag = sign < 0;
        const auto set = buildLutSet(settings);
        ASSERT_TRUE(set);
        // Version 2 fills only the first 4096 entries, so the rest of the array is left out of the
        // check.
        const auto table = std::span(*set->outputTables[1]).first(version == 2 ? 4096 : 65536);
        // With the tone map flag, version 3 output lies in the video range, from 16/255 = 0.0627
        // to 235/255 = 0.9216.
        const float low = version == 3 && settings.toneMapFlag ? 0.0627f : 0, high = low > 0 ? 0.9216f : 1;
        // A NaN fails both comparisons, so it is caught here as well.
        EXPECT_TRUE(std::ranges::all_of(table, [&](float v) { return v >= low && v <= high; }));
        // Looks for a neighbour that is more than 0.002 lower. Smaller dips are allowed; reaching
        // the end means there is no larger one.
        EXPECT_EQ(std::ranges::adjacent_find(table, [](float a, float b) { return b < a - 2e-3f; }), table.end());
      }
    }
  }
}

TEST(LegacyLutSets, BothGenerationsExposeAGreyAlike) {
  for (const int32_t version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    ProcessingSettings settings = settingsOfVersion(version, GAMMA_SRGB);
    // ISO 640 over the base of 320 is a factor of 2, one stop of exposure another 2, and the gains
    // 8, which makes the 32 used below.
    settings.iso = 640;
    settings.exposure = 1;
    settings.redGain = settings.greenGain = settings.blueGain = 8;  // More than a version-3 matrix may hold.
    const auto set = buildLutSet(settings);
    EXPECT_EQ(set->clipLevels.max(), 65300);
    // The black level of 64 is in 12-bit units, so it is multiplied by 16 for 16-bit codes. Clip
    // levels divided by green's have the proportions of a neutral grey, which puts green exactly
    // 343.6 codes above black.
    const Vec3 black = Vec3::all(64 * 16), grey = black + set->clipLevels / set->clipLevels[1] * 343.6f;
    // 32 times 343.6 codes above a black of 800 is 0.18 of full scale.
    EXPECT_THAT(set->matrix * black, isNear(Vec3::all(800), 0.1f));
    // 0.4614 is the sRGB encoding of 0.18, the same mid grey as in the curve test above.
    EXPECT_THAT(develop(*set, grey, version < 3 ? 4 : 0), isNear(Vec3::all(0.4614f), 2e-3f));
  }
}

TEST(LegacyLutSets, WithoutTheGradeCameraCodesPassThrough) {
  const Vec3 codes{3000, 20000, 41000};
  for (const int32_t gamma : {int32_t{GAMMA_LINEAR}, kGammaRamp}) {
    ProcessingSettings settings = settingsOfVersion(3, gamma);
    // With the grade off, the two stops of exposure and the black level must have no effect: a
    // code of 20000 comes out as 20000 / 65535.
    settings.gradeEnabled = false;
    settings.exposure = 2;
    EXPECT_THAT(develop(*buildLutSet(settings), codes), isNear(codes / 65535, gamma == kGammaRamp ? 1e-7f : 2.5e-3f));
  }
}

TEST(LegacyLutSets, FlatOutputIsLinearAndTheHalfFloatCurvesFinishIt) {
  const ProcessingSettings flat = settingsOfVersion(2, kGammaFlatLinear);
  const auto set = buildLutSet(flat);
  ASSERT_TRUE(set && set->outputTable16);
  const Vec3 grey = Vec3::all(64 * 16) + set->clipLevels / set->clipLevels[1] * 2000;
  // The table entry is kept as raw half-float bits, because it is used further down as an index.
  const uint16_t half = set->outputTable16->at(std::lround((set->matrix * grey)[1]));
  // Linear output grows with the ISO: 800 over the base of 320 is a factor of 2.5.
  EXPECT_NEAR(halfToFloat(half), 2000.0 / 65535 * (800.0 / 320) * 1.6457143, 3e-4);
  // Output below black stays negative here instead of being cut at 0. The black code is 50 in
  // 12-bit units, hence -50 / 4095.
  EXPECT_NEAR(halfToFloat(set->outputTable16->front()), -50.0 / 4095, 1e-5);

  ProcessingSettings look = settingsOfVersion(3, GAMMA_PRINT_FILM);
  look.colorSpace = COLOR_SPACE_LOOK_B;
  // Runs before the build parameters are made, since they need the codes it returns.
  const EffectiveCodes codes = look.normalize();
  const HalfFloatOutputCurves curves = buildHalfFloatOutputCurves(toCurveBuildParams(look, codes)).value();
  // The bits of a half float are the index into the finishing curve. Flat output followed by this
  // curve must agree with the version 3 look applied directly.
  EXPECT_NEAR(halfToFloat(curves[1][half]), develop(*buildLutSet(look), grey)[1], 2e-3);
}

// The reference 77 names no known calibration. The inline bit asks for the calibration in the
// settings themselves, which was not filled in.
TEST(LegacyLutSets, UnusableCamerasGiveNoTables) {
  ProcessingSettings settings = settingsOfVersion(3, GAMMA_REC709);
  settings.sensor.colorScienceRef = 77;
  EXPECT_FALSE(buildLutSet(settings));
  settings.sensor.colorScienceRef = SensorInfo::kInlineCalibrationBit;  // All zeros.
  EXPECT_FALSE(buildLutSet(settings));
  settings.colorVersion = 2;  // Which has its own camera.
  EXPECT_TRUE(buildLutSet(settings));
}

}  // namespace
}  // namespace k7z
