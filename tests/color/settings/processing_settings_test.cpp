/*
 * Tests how processing settings are reduced to what the builders need: equality as a cache key,
 * normalising for older colour versions, and translation into curve build parameters. Tables of
 * small changes drive the key tests, and the colour version decides which tables must matter. A
 * new field that a builder reads therefore belongs in the matching table. Normalising works in
 * place and returns the settings, so a check can be chained onto the call.
 */
#include <gtest/gtest.h>

#include "../color_matchers.h"
#include "color/settings/curve_build_params.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

using Settings = ProcessingSettings;

// The text travels with the action so that a failure can name the change. A plain function pointer
// is enough because the lambdas capture nothing.
struct Change {
  const char* text;
  void (*apply)(Settings&);
};
// The statement is pasted after "s.", so it has to begin with a member's name: kelvin += 1 becomes
// s.kelvin += 1. The # operator supplies the text. A comma outside parentheses would split the
// macro argument.
#define CHANGE(statement)                         \
  Change {                                        \
#statement, [](Settings & s) { s.statement; } \
  }

// Read by every colour version.
const Change kCameraChanges[] = {CHANGE(kelvin += 1),
                                 CHANGE(tint = 0.001f),
                                 CHANGE(iso = 400),
                                 CHANGE(exposure = 1),
                                 CHANGE(vesk = 1),
                                 CHANGE(brightness = 1),
                                 CHANGE(colorVersion--),
                                 CHANGE(gammaCurve = 14),
                                 CHANGE(colorSpace = 13),
                                 CHANGE(premiumMode = true),
                                 CHANGE(sensorBlackLevel++),
                                 CHANGE(nativeIso++),
                                 CHANGE(calibrationKey = 2),
                                 CHANGE(sensor.sensorCode = 5),
                                 CHANGE(sensor.colorScienceRef = 5),
                                 CHANGE(sensor.sensorFactorA = 70),
                                 CHANGE(sensor.calibration.whiteGains[2][2] = 1),
                                 CHANGE(sensor.calibration.cameraMatrices[2][2][2] = 1),
                                 CHANGE(sensor.calibration.whites[2][2] = 1),
                                 CHANGE(movieColor.profile.calibrationPointCount--),
                                 CHANGE(movieColor.profile.calibrationPoints[2].blueGain = 1),
                                 CHANGE(movieColor.profile.exposureProgram = 1),
                                 CHANGE(movieColor.profile.kelvin = 1),
                                 CHANGE(movieColor.profile.whiteBalanceMode = 1),
                                 CHANGE(movieColor.profile.record.exposureIndex++),
                                 CHANGE(movieColor.profile.record.cameraToXyz[2][2] = 1),
                                 CHANGE(movieColor.frameRecord.blackCode++),
                                 CHANGE(movieColor.frameRecord.greyCode++),
                                 CHANGE(movieColor.frameRecord.whiteCode++),
                                 CHANGE(movieColor.frameRecord.nativeRGain = 1),
                                 CHANGE(movieColor.frameRecord.nativeBGain = 1)};

// The luma point moves by about 1e-7, a few float steps at 0.25, and must still count, so curve
// points have no tolerance like the one for tint.
const Change kGradeChanges[] = {CHANGE(gradeEnabled = false),
                                CHANGE(contrast = 1),
                                CHANGE(saturation = 0),
                                CHANGE(redGain = 2),
                                CHANGE(greenGain = 2),
                                CHANGE(blueGain = 2),
                                CHANGE(hqv = 1),
                                CHANGE(shadow = 1),
                                CHANGE(lumaCurve.points[1].x = 0.2500001f),
                                CHANGE(redCurve.points[0].y = 1),
                                CHANGE(greenCurve.points[2].y = 1),
                                CHANGE(blueCurve.points[4].y = 0),
                                CHANGE(liftGammaGain[0].lift = 1),
                                CHANGE(liftGammaGain[1].gamma = 2),
                                CHANGE(liftGammaGain[2].gain = 2),
                                CHANGE(userLut = 1),
                                CHANGE(blackLevel++),
                                CHANGE(whiteLevel++),
                                CHANGE(toneGamma = 1),
                                CHANGE(rollOff = 0),
                                CHANGE(toneMap = 0),
                                CHANGE(peakNits = 1),
                                CHANGE(integerOutput = false),
                                CHANGE(toneMapFlag = true),
                                CHANGE(hdrModeFlag = true),
                                CHANGE(blendBias = 1),
                                CHANGE(exposureStops = 1),
                                CHANGE(calibrationMode = 1),
                                CHANGE(colorMatchEnabled = true),
                                CHANGE(colorMatchMatrix[2][2] = 1)};

// Tried with version 5 alone. The first change adds GRADE_GAMMA to a base mask that holds just
// GRADE_PRESENT.
const Change kPaintChanges[] = {CHANGE(gradeSectionMask |= GRADE_GAMMA), CHANGE(gammaSection.step++),
                                CHANGE(blackGammaSection.levels.blue++), CHANGE(userMatrixSection[5]++)};

// None of these may cause a rebuild. A tint step of 0.00005 counts as equal although 0.001 in
// kCameraChanges does not, and calibration point 3 is ignored although point 2 counts.
const Change kHarmlessChanges[] = {CHANGE(tint = 0.00005f), CHANGE(sensor.exposureTime = 1),
                                   CHANGE(movieColor.profile.calibrationPoints[3].redGain = 1)};

// A change that calls for new tables must make equals false. Each change starts from a fresh copy
// of base, so one cannot hide or cancel another. The movie profile is filled in so that changes to
// its fields have something to act on.
void expectKeyChanges(int32_t colorVersion, std::span<const Change> changes, bool expected) {
  const Settings base{.colorVersion = colorVersion, .movieColor = {movieProfile()}, .gradeSectionMask = GRADE_PRESENT};
  for (const Change& change : changes) {
    Settings changed = base;
    change.apply(changed);
    EXPECT_EQ(!base.equals(changed), expected) << change.text << " in version " << colorVersion;
  }
}

TEST(ProcessingSettings, EveryFieldThatABuilderReadsChangesTheKey) {
  for (const int32_t version : {4, 5}) {
    expectKeyChanges(version, kCameraChanges, true);
    // In version 5 two settings that differ in these grade fields must still share a key, or the
    // same tables would be built twice.
    expectKeyChanges(version, kGradeChanges, version == 4);
    expectKeyChanges(version, kHarmlessChanges, false);
  }
  expectKeyChanges(5, kPaintChanges, true);
}

TEST(ProcessingSettings, OlderVersionsSubstituteCodes) {
  // For versions 2, 3 and 4.
  using Codes = std::array<int32_t, 3>;
  // An entry lists the results for versions 2, 3 and 4 in that order, so expected[version - 2]
  // picks one. Gamma 20 becomes 2 in version 2 and 12 in version 3 and stays 20 in version 4,
  // while 255 becomes 2 in all three.
  const std::pair<int32_t, Codes> gammas[] = {{255, {2, 2, 2}},  {1, {1, 1, 1}},    {13, {3, 9, 9}},
                                              {15, {2, 15, 15}}, {18, {3, 18, 18}}, {20, {2, 12, 20}}};
  const std::pair<int32_t, Codes> spaces[] = {{255, {2, 2, 2}},  {10, {10, 10, 10}}, {13, {2, 13, 13}},
                                              {15, {0, 15, 15}}, {17, {5, 17, 17}},  {18, {1, 1, 18}}};
  for (int32_t version = 2; version <= 4; ++version) {
    for (const auto& [code, expected] : gammas)
      EXPECT_EQ((Settings{.colorVersion = version, .gammaCurve = code}.normalize().gammaCurve), expected[version - 2])
          << code;
    for (const auto& [code, expected] : spaces)
      EXPECT_EQ((Settings{.colorVersion = version, .colorSpace = code}.normalize().colorSpace), expected[version - 2])
          << code;
  }
  // normalize also derives gammaFactor from the curve code, here 0.6 for one code and 1 for the
  // other.
  EXPECT_EQ(Settings{.gammaCurve = GAMMA_PRINT_DENSITY_CUSTOM}.normalize().gammaFactor, 0.6f);
  EXPECT_EQ(Settings{.gammaCurve = GAMMA_ZAVLOGFILM}.normalize().gammaFactor, 1);
}

TEST(ProcessingSettings, MonochromeAndFlatOutputsRaiseTheVersionAndDropTheGrade) {
  // Sensor code 24 lifts version 2 to 3 and puts the saturation back to 1; version 4 is high
  // enough already and keeps its 0.5.
  for (const auto& [version, raised, saturation] : {std::tuple{2, 3, 1.0f}, {4, 4, 0.5f}}) {
    Settings settings{.colorVersion = version, .saturation = 0.5f, .sensor = {.sensorCode = 24}};
    settings.normalize();
    EXPECT_EQ(settings.colorVersion, raised);
    EXPECT_EQ(settings.saturation, saturation);
  }

  Settings flat{
      .colorVersion = 2, .gammaCurve = kGammaFlatLinear, .exposure = 1, .brightness = 1, .contrast = 1, .redGain = 2};
  flat.blueCurve.points[1].y = 0;
  flat.liftGammaGain[1].lift = 1;
  EXPECT_EQ(flat.normalize().gammaCurve, kGammaFlatLinear);
  // The comparison with a new object expects exposure to survive while brightness, contrast, red
  // gain, the blue curve and the lift return to their defaults.
  EXPECT_TRUE(flat.equals({.colorVersion = 3, .gammaCurve = kGammaFlatLinear, .exposure = 1}));
}

TEST(CurveBuildParams, DerivesReferenceIsoKeyAndColorMatch) {
  // The settings ask for native ISO 2000, key 2 and a colour match, yet with sensor code 4 the
  // result is 800, 0 and no matrix.
  Settings settings{.sensor = {.sensorCode = 4}, .nativeIso = 2000, .calibrationKey = 2, .colorMatchEnabled = true};
  CurveBuildParams params = toCurveBuildParams(settings, {});
  EXPECT_EQ(params.referenceIso, 800u);
  EXPECT_EQ(params.calibrationKey, 0);
  EXPECT_FALSE(params.colorMatchMatrix);

  // Another sensor, calibration mode 1 and the feature flag together let the native ISO and the
  // matrix through, and key 2 comes out as 2.67.
  settings.sensor.sensorCode = 5;
  settings.calibrationMode = 1;
  // The flag is global state, so it is set just around the conversion and cleared before other
  // tests can see it.
  setFeatureFlag(FLAG_EXTENDED_FEATURES, 1);
  params = toCurveBuildParams(settings, {});
  setFeatureFlag(FLAG_EXTENDED_FEATURES, 0);
  EXPECT_EQ(params.referenceIso, 2000u);
  EXPECT_FLOAT_EQ(params.calibrationKey, 2.67f);
  EXPECT_TRUE(params.colorMatchMatrix && params.monochrome);
}

}  // namespace
}  // namespace k7z
