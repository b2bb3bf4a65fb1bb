/*
 * Links camera colours and the light they were seen under through a camera matrix and white trims.
 * whiteBalanceGains goes from a light to gains by inverting the matrix; solveKelvinTintFromRgb
 * goes the other way. Version 3 takes its camera from a calibration and can come back without one,
 * while other versions use the default camera.
 */
#include "color/legacy/camera_matrix.h"

#include "color/legacy/default_camera.h"

namespace k7z {
namespace {

constexpr int32_t kCalibratedVersion = 3;

CalibratedWhite defaultCamera(const ColorScience& science) {
  return {defaultWhiteTrims(science), CAMERA_MATRIX_DEFAULT};
}

KelvinTint lightOfGrey(const CalibratedWhite& camera, const Vec3& rgb) {
  return kelvinTintFromXyz(camera.cameraMatrix * (camera.gains * rgb));
}

}  // namespace

std::optional<CalibratedWhite> calibrationAtKelvin(const ColorScience& science, float kelvin, float key) {
  const auto calibration = calibrationForScience(science, kCalibratedVersion, key);
  if (!calibration) return std::nullopt;
  return blendCalibrations(*calibration, kelvin);
}

std::optional<CalibratedWhite> cameraForScience(const ColorScience& science, int32_t colorVersion, float kelvin,
                                                float key) {
  return colorVersion == kCalibratedVersion ? calibrationAtKelvin(science, kelvin, key) : defaultCamera(science);
}

std::optional<Vec3> whiteBalanceGains(const CalibratedWhite& camera, KelvinTint light) {
  const auto xyzToCamera = invertMat3OrFail(camera.cameraMatrix);
  if (!xyzToCamera) return std::nullopt;
  const Vec3 grey = *xyzToCamera * xyzFromKelvinTint(light);
  // Green is the reference: a grey that the camera sees as 0.5, 1, 0.8 needs 2, 1, 1.25, on top of
  // the trims.
  return camera.gains * Vec3{grey[1] / grey[0], 1, grey[1] / grey[2]};
}

KelvinTint solveKelvinTintFromRgb(const ColorScience& science, int32_t colorVersion, const Vec3& rgb, float key) {
  // The product catches dark colours as well as a single empty channel: 0.02 in each gives 8e-6
  // and is refused.
  if (rgb[0] * rgb[1] * rgb[2] <= 1e-5f) return kUnknownWhite;
  if (colorVersion != kCalibratedVersion) return lightOfGrey(defaultCamera(science), rgb);
  const auto calibration = calibrationForScience(science, colorVersion, key);
  if (!calibration) return {0, 0};

  // The calibration depends on the temperature that is being sought, so each answer refines the next.
  KelvinTint light = lightOfGrey({calibration->whiteGains[1], calibration->cameraMatrices[1]}, rgb);
  // Each round starts from the same rgb and carries over only the temperature; the count is fixed,
  // with no test for convergence.
  for (int round = 0; round < 3; ++round)
    light = lightOfGrey(blendCalibrations(*calibration, light.kelvin, /*margin=*/0.05f), rgb);
  return light;
}

}  // namespace k7z
