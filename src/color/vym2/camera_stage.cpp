#include "color/vym2/camera_stage.h"

#include "color/math/transfer_functions.h"
#include "color/tables/lut_set.h"
#include "color/vym2/color_space.h"

namespace k7z {
namespace {

// The fraction of the sample range up to which a sensor is linear.
constexpr float kWhiteLevel = 0.9964f;
// The scene light of a full-scale sample at the sensor's rated ISO.
constexpr float kRatedGain = 4.11f;
// The most that Qlog10 holds: ten stops above mid grey.
constexpr float kBrightestLight = 184.32f;

// `whiteSpan` is the distance from black to white as a fraction of the sample range.
float exposureGain(const CameraColorDescription& camera, const WhiteBalanceSettings& settings, float whiteSpan) {
  const float ratedIso = camera.greyReference / greyFromIso(1);
  return std::min(kRatedGain / ratedIso * settings.iso * std::exp2(settings.exposure), kBrightestLight / whiteSpan);
}

// Calibrations map a balanced grey to equal-energy white.
Matrix3 workingSpaceMatrix() {
  const ColorSpaceMatrix& space = colorSpaceMatrix(ColorSpace::ZavWideGamutRgb);
  return space.xyzToRgb * adaptationMatrix(xyzFromChromaticity(kWhiteEqualEnergy), xyzFromChromaticity(space.white));
}

Vec3 whiteBalanceGains(const CalibratedWhite& calibrated, KelvinTint white) {
  const Vec3 response = invertMatrix3(calibrated.cameraMatrix) * xyzFromKelvinTint(white);
  const Vec3& gains = calibrated.gains;
  return {gains[0] * response[1] / response[0], gains[1], gains[2] * response[1] / response[2]};
}

// The largest channel that any corner of the unit cube maps to, and at least 1.
float maxCornerResponse(const Matrix3& m) {
  float largest = 1;
  for (const Vec3& row : m) largest = std::max(largest, row.map([](float x) { return std::max(x, 0.0f); }).sum());
  return largest;
}

// Scales `m` into the range of the samples and of a fixed-point matrix. Returns the factor that undoes that.
float normalizeMatrix(Matrix3& m) {
  const float response = maxCornerResponse(m);
  m = m * (1 / response);
  return response / limitMatrixGain(m);
}

// The camera colour that comes out grey with its first channel at the white level.
Vec3 brightestNeutral(const Matrix3& cameraToWorking) {
  const Vec3 neutral = invertMatrix3(cameraToWorking) * Vec3::all(1);
  return neutral * kWhiteLevel / neutral.max();
}

}  // namespace

CameraStage computeCameraStage(const CameraColorDescription& camera, const WhiteBalanceSettings& settings) {
  CameraStage stage;
  const CalibratedWhite calibrated = blendCalibrations(camera.calibration, settings.white.kelvin);
  const Vec3 gains = whiteBalanceGains(calibrated, settings.white);
  stage.gainFactor = gains.max();
  stage.whiteGains = stage.gainFactor > 0 ? gains / stage.gainFactor : gains;
  stage.balancedCameraToWorking = workingSpaceMatrix() * calibrated.cameraMatrix;

  const Vec3 gainsInSamples = settings.normalizeGains ? stage.whiteGains : Vec3::all(1);
  Matrix3 sensorToWorking = Matrix3::identity();
  stage.normalizedCameraMatrix = Matrix3::identity();
  stage.clipLevels = Vec3::all(1);
  if (!camera.monochromeSensor) {
    sensorToWorking = stage.balancedCameraToWorking * Matrix3::diagonal(gains);
    stage.normalizedCameraMatrix =
        settings.normalizeGains ? stage.balancedCameraToWorking * stage.gainFactor : sensorToWorking;
    stage.clipLevels = brightestNeutral(sensorToWorking) * gainsInSamples;
  }

  const float whiteSpan = kWhiteLevel - camera.blackLevel / 65535;
  const float gain = exposureGain(camera, settings, whiteSpan);
  stage.outputScale = gain * normalizeMatrix(stage.normalizedCameraMatrix);
  stage.outputMatrix = withBlackAndPedestal(stage.normalizedCameraMatrix, camera.blackLevel, kVym2Pedestal);

  const Vec3 limits =
      (stage.clipLevels * kWhiteLevel / gainsInSamples).map([&](float x) { return std::min(whiteSpan, x); });
  stage.clipCodeBeforeMatrix = qlog10Encode(gain * limits.min());
  stage.clipCodeAfterMatrix = qlog10Encode(gain * (sensorToWorking * limits).min());
  return stage;
}

}  // namespace k7z
