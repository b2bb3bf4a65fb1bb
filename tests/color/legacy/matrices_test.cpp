/*
 * Checks the matrix side of the older colour versions, from camera codes through XYZ to the output
 * space. The camera tests come first, with white balance gains and the solver that runs them
 * backwards. The tests of the full matrix then derive a camera grey from those same gains and
 * expect it to come out neutral. The last two pin down the version 1 look and the order in which
 * the controls are applied. White is the equal-energy white, so in XYZ it is (1, 1, 1).
 */
#include "../color_matchers.h"
#include "color/legacy/camera_matrix.h"
#include "color/legacy/color_matrix.h"
#include "color/legacy/default_camera.h"
#include "color/legacy/output_spaces.h"

namespace k7z {
namespace {

constexpr Vec3 kWhite = Vec3::all(1);

// Taking (1, 1, 1) to itself means that the three weights in each row add up to one.
TEST(LegacyCamera, EveryMatrixTakesGreyToTheEqualEnergyWhite) {
  EXPECT_THAT(CAMERA_MATRIX_DEFAULT * kWhite, isNear(kWhite, 1e-5f));
  for (int32_t code = 0; code <= 15; ++code) {
    for (const float kelvin : {2000.0f, 3200.0f, 4400.0f, 5600.0f, 9000.0f})
      EXPECT_THAT(calibrationAtKelvin({code}, kelvin, 0).value().cameraMatrix * kWhite, isNear(kWhite, 1e-4f)) << code;
  }
}

// Green is the reference and stays 1. From 3200 K to 5600 K the light turns bluer, so red needs
// more gain and blue less.
TEST(LegacyCamera, WhiteBalanceGainsOfCalibration5) {
  const auto gainsAt = [](float kelvin) {
    return whiteBalanceGains(calibrationAtKelvin({5}, kelvin, 0).value(), {kelvin, 0}).value();
  };
  EXPECT_THAT(gainsAt(3200), isNear({0.8595f, 1, 2.1874f}, 1e-4f));
  EXPECT_THAT(gainsAt(5600), isNear({1.2696f, 1, 1.3920f}, 1e-4f));
}

TEST(LegacyCamera, TheSolverFindsTheLightThatAGreyWasShotUnder) {
  for (const int32_t version : {2, 3}) {
    for (const KelvinTint light : {KelvinTint{2800, 0}, {4300, 12}, {5600, -8}, {9000, 3}}) {
      const Vec3 gains = whiteBalanceGains(cameraForScience({5}, version, light.kelvin, 0).value(), light).value();
      // Dividing a level by the gains gives the unbalanced codes of a grey under that light, and
      // the solver has to lead back to it. The level of 9000 should not matter, only the
      // proportions.
      const KelvinTint found = solveKelvinTintFromRgb({5}, version, Vec3::all(9000) / gains, 0);
      EXPECT_NEAR(found.kelvin, light.kelvin, light.kelvin * 0.01f) << version;
      EXPECT_NEAR(found.tint, light.tint, 0.6f) << version;
    }
  }
  // A colour without green cannot be solved and gives a fixed answer, while an unknown camera
  // gives zeros. Both are compared exactly.
  EXPECT_EQ(solveKelvinTintFromRgb({5}, 3, {900, 0, 900}, 0), (KelvinTint{6502, -2.3f}));
  EXPECT_EQ(solveKelvinTintFromRgb({77}, 3, kWhite, 0), (KelvinTint{0, 0}));
}

// A wrong digit in a matrix, or the wrong white beside it, shows as a cast.
TEST(LegacyColorMatrix, AGreyComesOutNeutralInEverySpace) {
  for (const int32_t version : {1, 2, 3}) {
    for (int32_t space = 0; space <= 17; ++space) {
      SCOPED_TRACE(testing::Message() << "version " << version << " space " << space);
      const CurveBuildParams params{
          .colorVersion = version, .output = {.colorSpace = space}, .kelvin = 4100, .tint = 5, .colorScience = {5}};
      const CalibratedWhite camera = cameraForScience({5}, version, 4100, 0).value();
      const Vec3 grey = kWhite / whiteBalanceGains(camera, {4100, 5}).value();
      const LegacyColorMatrix color = buildLegacyColorMatrix(params).value();
      if (space == COLOR_SPACE_XYZ) {
        // XYZ output is relative to the D50 white, so a grey does not come out as three equal
        // values here.
        EXPECT_THAT(color.matrix * grey, isNear({0.9642f, 1, 0.8251f}, 3e-4f));
        continue;
      }
      EXPECT_THAT(color.matrix * grey, isNear(kWhite, 1e-3f));
      // The clip levels have the proportions of a camera grey, scaled so that the largest is 1.
      EXPECT_THAT(color.clipLevels, isNear(grey / grey.max(), 1e-3f));
    }
  }
}

TEST(LegacyColorMatrix, SpacesHaveTheirPrimaries) {
  const std::tuple<int32_t, int32_t, Chromaticity> greens[] = {
      {COLOR_SPACE_REC709, 2, {0.3f, 0.6f}},      {COLOR_SPACE_REC709, 3, {0.3f, 0.6f}},
      {COLOR_SPACE_ADOBE1998, 3, {0.21f, 0.71f}}, {COLOR_SPACE_ACES_AP0, 3, {0, 1}},
      {COLOR_SPACE_REC2020, 3, {0.17f, 0.797f}},  {COLOR_SPACE_ACES_AP1, 3, {0.165f, 0.83f}},
      {COLOR_SPACE_P3_DCI, 3, {0.265f, 0.69f}},   {COLOR_SPACE_PROPHOTO, 3, {0.1596f, 0.8404f}}};
  for (const auto& [space, version, expected] : greens) {
    const LegacyOutputSpace output = outputSpaceMatrix(space, {5}, version, 5600).value();
    // Version 3 has its BT.709 adapted to the equal-energy white already.
    const Matrix3 toD65 = space == COLOR_SPACE_REC709
                              ? adaptationMatrix(xyzFromChromaticity(output.white), xyzFromChromaticity(kWhiteD65))
                              : Matrix3::identity();
    // The inverse takes pure green in the output space back to XYZ, and its chromaticity is the
    // green primary.
    const Chromaticity green = chromaticityFromXyz(toD65 * invertMatrix3(output.xyzToRgb) * Vec3{0, 1, 0});
    EXPECT_NEAR(green.x, expected.x, 1e-3) << space;
    EXPECT_NEAR(green.y, expected.y, 1e-3) << space;
  }
}

TEST(LegacyColorMatrix, TheLookOfVersion1IsTheCameraWithMoreSaturation) {
  const Vec3 pixel{0.3f, 0.5f, 0.2f}, xyz = CAMERA_MATRIX_DEFAULT * pixel, luma = Vec3::all(xyz[1]);
  // The look's matrix undoes the camera matrix and spreads each channel 1.2 times as far from the
  // pixel's Y.
  EXPECT_THAT(outputSpaceMatrix(COLOR_SPACE_LOOK_A, {}, 1, 5600)->xyzToRgb * xyz,
              isNear(luma + (pixel - luma) * 1.2f, 1e-5f));
}

TEST(LegacyColorMatrix, ControlsActInTheirOrder) {
  const CurveBuildParams plain{.output = {.colorSpace = COLOR_SPACE_SRGB}, .colorScience = {5}};
  const LegacyColorMatrix base = buildLegacyColorMatrix(plain).value();
  const Vec3 pixel{0.3f, 0.5f, 0.2f}, match{1.1f, 1, 0.8f};

  CurveBuildParams graded = plain;
  graded.gains = {2, 1, 0.5f};
  // Saturation 0 leaves only luma, which shows the order: the expected value takes the BT.709
  // weights after the gains, and these after the base matrix.
  graded.saturation = 0;
  const float luma = dot(kRec709LumaWeights, graded.gains * (base.matrix * pixel));
  EXPECT_THAT(buildLegacyColorMatrix(graded)->matrix * pixel, isNear(Vec3::all(luma), 3e-4f));
  // The gains and saturation act after the camera codes, so the level where the sensor clips does
  // not move.
  EXPECT_EQ(buildLegacyColorMatrix(graded)->clipLevels, base.clipLevels);

  CurveBuildParams matched = plain;
  matched.colorMatchMatrix = Matrix3::diagonal(match);
  // Colour matching comes first, on the camera codes, before the base matrix.
  EXPECT_THAT(buildLegacyColorMatrix(matched)->matrix * pixel, isNear(base.matrix * (match * pixel), 1e-5f));

  graded.monochrome = true;
  graded.colorScience = {77};  // A monochrome sensor needs none.
  // For a monochrome sensor the gains are all that is left: the output space and the saturation of
  // 0 are both skipped.
  EXPECT_EQ(buildLegacyColorMatrix(graded)->matrix, Matrix3::diagonal(graded.gains));
}

}  // namespace
}  // namespace k7z
