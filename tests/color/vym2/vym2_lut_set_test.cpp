/*
 * Drives buildVym2LutSet with camera settings and follows a colour through the set it returns.
 * White gains, matrix and scale first make scene light; the channel tables, the lattice and the
 * half-float table then shape the output. In the codes after the matrix 64 is black, and the scale
 * is the light at 65535 codes above it. Most checks send in a grey whose result is known in light,
 * so a gain left out or applied twice shows as a colour cast.
 */
#include "color/vym2/vym2_lut_set.h"

#include <gtest/gtest.h>

#include "../color_matchers.h"
#include "color/camera/camera_calibration.h"
#include "color/math/half_float.h"
#include "color/math/transfer_functions.h"
#include "color/vym2/pipeline_context.h"

namespace k7z {
namespace {

// Scene light from a camera colour above black, as the raw stage and the kernel compute it.
Vec3 develop(const ProcessingSettings& settings, Vec3 codes, float black) {
  const LutSet set = buildVym2LutSet(settings).value();
  // In premium mode the gains act on the codes above black, ahead of the matrix; otherwise the
  // matrix already holds them. Multiplying after black is added would lift black differently in
  // each channel.
  if (settings.premiumMode) codes = codes * set.whiteGains;
  // A colour at black leaves the matrix as 64 and gives light 0. With a scale of 4.11, light 0.18
  // is about 2870 codes above it.
  return (set.matrix * (codes + Vec3::all(black)) - Vec3::all(64)) * set.scale / 65535;
}

ProcessingSettings movieSettings(KelvinTint white, bool premium) {
  ProcessingSettings settings = vym2Settings();
  settings.sensor = {.sensorCode = kMovieSensorCode};
  settings.movieColor = {movieProfile(), movieProfile().record};
  settings.kelvin = white.kelvin;
  settings.tint = white.tint;
  settings.premiumMode = premium;
  return settings;
}

TEST(Vym2LutSet, AGreyUnderTheChosenLightComesOutGrey) {
  // The gains of calibration 5 at these temperatures, worked out by hand.
  const std::pair<float, Vec3> lights[] = {{3200, {0.8595f, 1, 2.1874f}}, {5600, {1.2696f, 1, 1.3920f}}};
  for (const auto& [kelvin, gains] : lights) {
    for (const bool premium : {false, true}) {
      ProcessingSettings settings = vym2Settings();
      settings.kelvin = kelvin;
      settings.premiumMode = premium;
      // Dividing by the gains gives the codes of a grey before balancing: about 3339, 2870 and
      // 1312 at 3200.
      const Vec3 grey = Vec3::all(0.18f / 4.11f * 65535) / gains;
      EXPECT_THAT(develop(settings, grey, 800), isNear(Vec3::all(0.18f), 1e-4f)) << kelvin << premium;

      const LutSet set = buildVym2LutSet(settings).value();
      // The channel with the smallest gain limits neutral light. At 3200 premium mode has one
      // level for all channels, 0.8595 / 2.1874 = 0.393; otherwise they are 1, 0.8595 and 0.393,
      // each before the factor 0.9964.
      const Vec3 clip = premium ? Vec3::all(gains.min() / gains.max()) : Vec3::all(gains.min()) / gains;
      EXPECT_THAT(set.clipLevels, isNear(clip * 0.9964f, 2e-4f));
      // The log code of the light at which the weakest channel clips, with black taken off: 4.11 *
      // 0.8595 * 0.9842 = 3.477 at 3200.
      EXPECT_NEAR(set.clipCode, qlog10Encode(4.11f * gains.min() * (0.9964f - 800.0f / 65535)), 1e-3);
      EXPECT_NEAR(set.cameraClipCode, qlog10Encode(4.11f * gains.min() / gains.max() * 0.9928f), 1e-4);
      EXPECT_THAT(computeCameraMatrices(settings).value().gainMatrix * Vec3::all(1), isNear(gains, 2e-4f));
    }
  }
}

TEST(Vym2LutSet, ExposureControlsAddUpToTheLimitOfTheEncoding) {
  const auto scale = [](auto change) {
    ProcessingSettings settings = vym2Settings();
    settings.sensor.sensorCode = 24;  // Monochrome, so that the matrix is the identity.
    change(settings);
    return buildVym2LutSet(settings).value().scale;
  };
  EXPECT_FLOAT_EQ(scale([](auto&) {}), 4.11f);
  // Together the four changes come to two stops, hence the factor of 4.
  EXPECT_FLOAT_EQ(scale([](auto& s) { s.iso = 1600, s.exposure = 1, s.vesk = -0.5f, s.brightness = 5; }), 4 * 4.11f);
  EXPECT_FLOAT_EQ(scale([](auto& s) { s.nativeIso = 1600; }), 4.11f / 2);
  EXPECT_FLOAT_EQ(scale([](auto& s) { s.sensor.sensorFactorA = 400 * 0.207f; }), 2 * 4.11f);
  // Seven stops would make the scale 526. It is held at 187.3, where the highest code less black
  // lands on 184.32, the top of the log encoding.
  EXPECT_FLOAT_EQ(scale([](auto& s) { s.exposure = 7; }), 184.32f / (0.9964f - 800.0f / 65535));
}

TEST(Vym2LutSet, UsesTheClipsCalibration) {
  ProcessingSettings other = vym2Settings();
  other.sensor.colorScienceRef = 11;
  ProcessingSettings own = vym2Settings();
  own.sensor.colorScienceRef = SensorInfo::kInlineCalibrationBit;
  own.sensor.calibration = calibrationForScience({11}, 4, 0).value();
  // The equality below would also hold if the calibration were ignored, so first it has to make a
  // difference.
  EXPECT_NE(buildVym2LutSet(other)->matrix.linear, buildVym2LutSet(vym2Settings())->matrix.linear);
  EXPECT_EQ(buildVym2LutSet(other)->matrix.linear, buildVym2LutSet(own)->matrix.linear);
}

// Applied twice, the balance would leave red 1.2 times and blue 2.6 times too bright.
TEST(Vym2LutSet, MovieWhiteBalanceIsAppliedOnceInEitherMode) {
  for (const bool premium : {false, true}) {
    // 800 codes above black is the profile's mid grey. The codec has moved black to code 64.
    EXPECT_THAT(develop(movieSettings({2850, 0}, premium), Vec3::all(800) / Vec3{1.2f, 1, 2.6f}, 64),
                isNear(Vec3::all(0.18f), 2e-4f));
    // This grey needs gains of 2 and 1.905, which no untinted light gives, so the tint has to take
    // part in the balance.
    const Vec3 greenish{400, 800, 420};
    const KelvinTint picked = kelvinTintFromRgbCalibrated(movieProfile(), greenish);
    EXPECT_GT(std::abs(picked.tint), 5);
    EXPECT_THAT(develop(movieSettings(picked, premium), greenish, 64), isNear(Vec3::all(0.18f), 2e-3f));
  }
  // The largest gain sets the common level in premium mode: 0.9407 / 2.6 = 0.362. Without it the
  // levels are 0.784, 0.941 and 0.362.
  EXPECT_THAT(buildVym2LutSet(movieSettings({2850, 0}, true))->clipLevels,
              isNear(Vec3::all(61646 / 65535.0f / 2.6f), 1e-4f));
  EXPECT_THAT(buildVym2LutSet(movieSettings({2850, 0}, false))->clipLevels,
              isNear(Vec3::all(61646 / 65535.0f) / Vec3{1.2f, 1, 2.6f}, 1e-3f));
}

TEST(Vym2LutSet, AMovieAtTheCamerasSettingFollowsEachFramesGains) {
  ProcessingSettings settings = movieSettings({4300, 0}, false);
  // The test colour is balanced by these gains, with red at 800 / 2.1 = 381, so the frame's record
  // has to reach the matrix.
  settings.movieColor.frameRecord.nativeRGain = 2.1f;
  settings.movieColor.frameRecord.nativeBGain = 1.4f;
  EXPECT_THAT(develop(settings, Vec3::all(800) / Vec3{2.1f, 1, 1.4f}, 64), isNear(Vec3::all(0.18f), 1e-3f));
}

TEST(Vym2LutSet, SaturationWorksAloneAndNearNeutralValuesAreSkipped) {
  ProcessingSettings settings = vym2Settings();
  settings.saturation = 0;
  LutSet set = buildVym2LutSet(settings).value();
  EXPECT_TRUE(set.matrix3Enabled && !set.curvesEnabled);
  // At saturation 0 each channel becomes the luma with Rec. 709 weights: 0.2126 * 1 + 0.7152 * 0.5
  // = 0.5702.
  EXPECT_THAT(set.matrix3 * Vec3(1, 0.5f, 0), isNear(Vec3::all(0.2126f + 0.3576f), 1e-6f));

  // A saturation 0.0005 from neutral leaves its stage out, while a gamma 0.002 from neutral still
  // switches its stage on.
  settings.saturation = 1.0005f;
  settings.liftGammaGain[2].gamma = 1.002f;
  set = buildVym2LutSet(settings).value();
  EXPECT_TRUE(!set.matrix3Enabled && set.curvesEnabled);

  settings.gradeEnabled = false;
  set = buildVym2LutSet(settings).value();
  EXPECT_FALSE(set.matrix3Enabled || set.curvesEnabled || set.lut3dEnabled);
  // The lattice holds the identity even while its flag is off.
  EXPECT_THAT(set.lut3d->lookup({0.2f, 0.4f, 0.9f}), isNear({0.2f, 0.4f, 0.9f}, 1e-6f));
}

TEST(Vym2LutSet, ContrastPivotsAboutMidGreyAndCurvesActOnTheirChannels) {
  // Log output in the working space adds no display transform, so the result can be decoded back
  // to light and shows the grade alone.
  const auto graded = [](float light, auto change) {
    ProcessingSettings settings = vym2Settings();
    settings.gammaCurve = GAMMA_QLOG10;
    settings.colorSpace = COLOR_SPACE_ZAV_WIDE_GAMUT;
    change(settings);
    return buildVym2LutSet(settings)->lut3d->lookup(Vec3::all(qlog10Encode(light))).map(qlog10Decode);
  };
  const auto lowContrast = [](auto& s) { s.contrast = -1; };
  EXPECT_THAT(graded(0.18f, lowContrast), isNear(Vec3::all(0.18f), 0.003f));
  // 184.32 is ten stops above mid grey and comes out six above it, at 0.18 * 64 = 11.52.
  EXPECT_THAT(graded(184.32f, lowContrast), isNear(Vec3::all(0.18f * 64), 0.05f));

  constexpr CurvePoints kHalving{{{0, 0}, {0.25f, 0.125f}, {0.5f, 0.25f}, {0.75f, 0.375f}, {1, 0.5f}}};
  EXPECT_THAT(graded(0.5f, [&](auto& s) { s.greenCurve = kHalving; }), isNear({0.5f, 0.25f, 0.5f}, 0.005f));
  // The luma curve halves the logarithm: 2/3 of the range becomes mid grey.
  EXPECT_THAT(graded(rollOffLogDecode(2 / 3.0f), [&](auto& s) { s.lumaCurve = kHalving; }),
              isNear(Vec3::all(0.18f), 0.003f));
}

TEST(Vym2LutSet, HalfFloatOutputIsSceneLightWhateverTheGrade) {
  ProcessingSettings settings = vym2Settings();
  EXPECT_EQ(buildVym2LutSet(settings)->outputTable16, nullptr);
  settings.gammaCurve = kGammaFlatLinear;
  settings.saturation = 0;
  settings.contrast = 1;
  LutSet set = buildVym2LutSet(settings).value();
  EXPECT_FALSE(set.matrix3Enabled);
  for (const float light : {0.18f, 1.0f, 100.0f}) {
    // With a grade the table is indexed by the log code from the lattice and holds the light of
    // that code.
    const float code = set.lut3d->lookup(Vec3::all(qlog10Encode(light)))[1];
    EXPECT_NEAR(halfToFloat((*set.outputTable16)[static_cast<size_t>(code * 65535)]), light, light * 0.007f);
  }

  settings.gradeEnabled = false;
  set = buildVym2LutSet(settings).value();
  // Without a grade the index is the linear code: 64 is black, and 13107 above it is a fifth of
  // 65535, so a fifth of the scale.
  EXPECT_EQ((*set.outputTable16)[64], 0);
  EXPECT_NEAR(halfToFloat((*set.outputTable16)[64 + 13107]), set.scale / 5, 0.005);
}

TEST(Vym2LutSet, ChannelTablesHoldTheEncodingAndTheCdl) {
  ProcessingSettings settings = vym2Settings();
  const auto table = std::make_unique<ChannelTable>();
  const auto atMidGrey = [&](size_t channel) {
    const LutSet set = buildVym2LutSet(settings).value();
    buildVym2ChannelTable(settings, set, channel, *table);
    // The extra 0.5 rounds the index, as the cast cuts off the fraction. At a scale of 4.11 it is
    // 2934.
    return (*table)[static_cast<size_t>(64.5f + 0.18f / set.scale * 65535)];
  };
  EXPECT_NEAR(atMidGrey(0), 1 / 3.0, 2e-4);
  settings.liftGammaGain[1] = {.lift = 0.5f, .gamma = 2, .gain = 1.2f};
  EXPECT_NEAR(atMidGrey(0), 1 / 3.0, 2e-4);
  // Gain, then lift, then gamma as a power: 1/3 * 1.2 + 0.5 = 0.9, and 0.9 squared is 0.81.
  EXPECT_NEAR(atMidGrey(1), 0.81, 5e-4);
  EXPECT_EQ(table->back(), 1);
  settings.integerOutput = false;
  // Called to rebuild the table, now without the clamp to 1 that integer output needs.
  atMidGrey(1);
  EXPECT_GT(table->back(), 1.2f);
}

TEST(Vym2Output, HostCodesAreTranslated) {
  using enum GammaCurve;
  const std::pair<int32_t, GammaCurve> gammas[] = {
      {0, Linear},      {1, Bt1886},       {3, Qlog10}, {6, ZavLogFilm},     {8, Srgb},          {12, Bt1886},
      {13, ZavLogFilm}, {14, Hdr2084User}, {19, Hlg},   {37, Hdr2084Peak1K}, {203, LinearFloat}, {255, Bt1886}};
  for (const auto& [code, curve] : gammas)
    EXPECT_EQ(mapToVym2Output({.colorVersion = 4, .gammaCurve = code}).value().gamma, curve) << code;
  // 13 and 18 keep their numbers, while 2, 12 and 255 fold into 1 and 0 becomes 15.
  for (const auto& [code, id] : {std::pair{0, 15}, {2, 1}, {12, 1}, {13, 13}, {18, 18}, {255, 1}})
    EXPECT_EQ(mapToVym2Output({.colorVersion = 5, .colorSpace = code}).value().colorSpace, ColorSpace{id}) << code;
  EXPECT_FALSE(mapToVym2Output({.colorVersion = 3}));
  EXPECT_FALSE(mapToVym2Output({.colorVersion = 4, .gammaCurve = 23}));
}

}  // namespace
}  // namespace k7z
