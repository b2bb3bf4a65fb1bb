/*
 * Checks how a camera's colour calibration is chosen, blended for a given light, stored and used
 * to find a white balance. The first tests cover lookup by colour science code and the two
 * interpolations, over table keys and over light temperature in mired, which is a million divided
 * by kelvin. The later ones go from a sensor profile's calibration points to CameraCalibration and
 * back, including profiles with duplicate or absent points.
 */
#include <gtest/gtest.h>

#include "../color_matchers.h"
#include "color/camera/camera_calibration.h"
#include "color/legacy/default_camera.h"
#include "runtime/byte_buffer.h"

namespace k7z {
namespace {

TEST(ColorCalibration, EveryBuiltInOneKeepsGreyNeutralAndRunsFromWarmToCool) {
  for (const int32_t code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 105, 115}) {
    const ColorCalibration calibration = calibrationForScience({code}, 3, 2.5f).value();
    // A matrix that maps equal channels to equal channels has rows that each sum to 1.
    for (const Matrix3& matrix : calibration.cameraMatrices)
      EXPECT_THAT(matrix * Vec3::all(1), isNear(Vec3::all(1), 1e-4f)) << code;
    EXPECT_GT(miredFromXyz(calibration.whites[0]), miredFromXyz(calibration.whites[1]));
    EXPECT_GT(miredFromXyz(calibration.whites[1]), miredFromXyz(calibration.whites[2]));
  }
}

TEST(ColorCalibration, UnknownCodesFailAndOwnCalibrationsNeedVersionThree) {
  // Clearing bit 28 alters only -1 in this list. The codes 16 and 104 lie right beside known ones.
  for (const int32_t code : {-1, 16, 104, 4096, 0x0FFFFFFF})
    EXPECT_FALSE(calibrationForScience(SensorInfo{.colorScienceRef = code & ~(1 << 28)}.colorScience(), 4, 0)) << code;
  EXPECT_TRUE(calibrationForScience(SensorInfo().colorScience(), 3, 0));
  EXPECT_FALSE(calibrationForScience(SensorInfo().colorScience(), 2, 0));
}

TEST(ColorCalibration, AFamilyIsBlendedBetweenItsTwoNearestKeys) {
  // Key 5 has 6 and 2 as its nearest keys and gets 20 + 80 * 3 / 4 = 80. Keys outside the table
  // take the end entry, and NAN takes the first.
  const CalibrationTableEntry entries[] = {{1, {Vec3::all(10)}}, {2, {Vec3::all(20)}}, {6, {Vec3::all(100)}}};
  // Both keys nearest to 3 lie below it, so nothing is blended there.
  for (const auto& [key, gain] :
       {std::pair{1.25f, 12.5f}, {2, 20}, {3, 20}, {5, 80}, {-500, 10}, {500, 100}, {NAN, 10}})
    EXPECT_FLOAT_EQ(interpolateCalibrationTable({{}, entries}, key).whiteGains[0][0], gain) << key;
}

TEST(ColorCalibration, LightsAreBlendedInMiredWithAMargin) {
  // The whites lie at 400, 200 and 100 mired. Within 5 mired of a white its own calibration
  // applies, and blending runs over the rest: 172.5 gives (195 - 172.5) / 90 = 0.25 of the way
  // from the second to the third, so 1.25.
  ColorCalibration calibration{
      .whiteGains = {Vec3::all(0), Vec3::all(1), Vec3::all(2)},
      .whites = {xyzFromKelvinTint({2500, 0}), xyzFromKelvinTint({5000, 0}), xyzFromKelvinTint({10000, 0})}};
  for (const auto& [mired, gain] : {std::pair{500.0f, 0.0f}, {395, 0}, {300, 0.5f}, {204, 1}, {172.5f, 1.25f}, {50, 2}})
    EXPECT_NEAR(blendCalibrations(calibration, 1e6f / mired).gains[0], gain, 1e-3) << mired;
  // With the whites no longer running from warm to cool, the middle calibration is used instead of
  // a blend.
  std::swap(calibration.whites[0], calibration.whites[2]);
  EXPECT_EQ(blendCalibrations(calibration, 2500).gains[0], 1);
}

TEST(ColorCalibration, IsStoredAsBigEndianFloats) {
  // The 45 floats are nine gains, three matrices of nine, and three whites of three. Setting just
  // the top byte suffices: 0x40000000 is 2 and 0xC0000000 is -2.
  std::vector<uint8_t> bytes(180);
  bytes[4] = 0x40;       // The second gain is 2,
  bytes[4 * 12] = 0xC0;  // the first matrix's second row begins with -2,
  bytes[4 * 36] = 0x30;  // and the first white with a tiny number.
  ByteBuffer in = ByteBuffer::wrap(bytes);
  const ColorCalibration calibration = readColorCalibration(in);
  EXPECT_EQ(calibration.whiteGains[0][1], 2);
  EXPECT_EQ(calibration.cameraMatrices[0][1][0], -2);

  ByteBuffer out(180);
  writeColorCalibration(calibration, out);
  // The tiny white, 2^-31, comes back as zero after reading and writing, while the other bytes
  // survive unchanged.
  bytes[4 * 36] = 0;
  EXPECT_THAT(bytes, testing::ElementsAreArray(out.bytes()));
  in = ByteBuffer::wrap(bytes.data(), 176);
  // 176 bytes are one float short, and the read must throw instead of returning a partial
  // calibration.
  EXPECT_THROW(readColorCalibration(in), BufferUnderrun);
}

TEST(DefaultCamera, RestatesEarlyWhiteBalancesExceptThePresets) {
  // With 19 as first argument the presets near 3200 and 5600 pass unchanged, while 4500 is moved
  // below. With 20 even 4500 stays as it is.
  EXPECT_EQ(correctWhiteBalanceForColorScience(19, {3200.5f, 3}, {0}), (KelvinTint{3200.5f, 3}));
  EXPECT_EQ(correctWhiteBalanceForColorScience(19, {5600, 3}, {0}), (KelvinTint{5600, 3}));
  EXPECT_EQ(correctWhiteBalanceForColorScience(20, {4500, 3}, {0}), (KelvinTint{4500, 3}));
  // The blue trim of code 0 is below 1 and that of the others above.
  EXPECT_LT(correctWhiteBalanceForColorScience(19, {4500, 0}, {0}).kelvin, 4000);
  EXPECT_GT(correctWhiteBalanceForColorScience(19, {4500, 0}, {1}).kelvin, 5500);
}

TEST(CameraCalibration, FindsTheLightOfEachPointAndOfThoseBetween) {
  const SensorColorProfile profile = movieProfile();
  const CameraCalibration calibration(profile);
  for (const CalibrationPoint& point : profile.points()) {
    // A white's response is the reciprocal of its gains, with green fixed at 1. Solving it must
    // lead back to the point's temperature without a tint.
    const KelvinTint white = calibration.solveKelvinTint({1 / point.redGain, 1, 1 / point.blueGain});
    EXPECT_NEAR(white.kelvin, point.temperature, 2);
    EXPECT_NEAR(white.tint, 0, 0.1);
  }
  // The midpoint is taken in mired, which gives about 5176 kelvin, not the 5400 of a plain
  // average.
  const float halfwayInMired = 2 / (1 / 4300.0f + 1 / 6500.0f);
  EXPECT_THAT(calibration.whiteResponse({halfwayInMired, 0}), isNear({1 / 1.9f, 1, 1 / 1.6f}, 1e-5f));
}

TEST(CameraCalibration, CopesWithOddProfiles) {
  SensorColorProfile profile = movieProfile();
  // A second point at 4300 leaves no distance to interpolate over. The earlier point's gains, 1.7
  // and 1.8, must win over the 9s.
  profile.calibrationPoints[3] = {4300, 9, 9};
  profile.calibrationPointCount = 4;
  EXPECT_THAT(CameraCalibration(profile).whiteResponse({4300, 0}), isNear({1 / 1.7f, 1, 1 / 1.8f}, 1e-5f));

  profile.calibrationPointCount = 0;
  // Without points the response only has to stay near neutral, hence the wide tolerance.
  EXPECT_THAT(CameraCalibration(profile).whiteResponse({5000, 0}), isNear(Vec3::all(1), 0.25f));
  profile.calibrationPointCount = 1000;
  profile.record = {};
  EXPECT_EQ(cameraNativeWhiteBalanceAndIso(profile).white, kUnknownWhite);
}

TEST(CameraCalibration, OnlyManualExposureRatesTheClip) {
  SensorColorProfile profile = movieProfile();
  EXPECT_NEAR(cameraNativeWhiteBalanceAndIso(profile).white.kelvin, 4300, 2);
  EXPECT_EQ(cameraNativeWhiteBalanceAndIso(profile).sensitivity.stops, 0);
  profile.exposureProgram = 1;
  EXPECT_EQ(cameraNativeWhiteBalanceAndIso(profile).sensitivity.iso, 800);
  // The rating is the base-2 logarithm of 900 / 800, about 0.17 stops. Before exposureProgram was
  // set to 1, the same profile gave 0.
  EXPECT_FLOAT_EQ(cameraNativeWhiteBalanceAndIso(profile).sensitivity.stops, std::log2(900 / 800.0f));
}

}  // namespace
}  // namespace k7z
