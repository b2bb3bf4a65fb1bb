// From camera RGB to scene light in ZAVWideGamutRGB: exposure, white balance, the camera matrix and the clip levels.
// Colour versions 4 and 5 share it. It takes microseconds, so nothing here is cached.
#pragma once

#include "color/camera/color_calibration.h"
#include "color/math/color_temperature.h"

namespace k7z {

// The grey reference of a sensor that is rated at `iso`.
constexpr float greyFromIso(float iso) { return iso * 0.207f; }

struct CameraColorDescription {
  ColorCalibration calibration;
  float greyReference = greyFromIso(800);
  float blackLevel = 64;  // In 16-bit codes.
  bool monochromeSensor = false;
};

struct WhiteBalanceSettings {
  KelvinTint white;
  float iso = 800;
  float exposure = 0;           // In stops.
  bool normalizeGains = false;  // The samples already carry CameraStage::whiteGains.
};

struct CameraStage {
  Vec3 whiteGains;                  // The largest is 1.
  float gainFactor = 1;             // What they were divided by.
  Matrix3 balancedCameraToWorking;  // From white-balanced camera RGB.

  // From the samples, black removed, to the working space, scaled down until no result exceeds the samples' range.
  Matrix3 normalizedCameraMatrix;
  // The same on 16-bit codes: takes the black level off and leaves kVym2Pedestal in its place.
  AffineMatrix outputMatrix;
  // From the result of either, as a fraction of 65535, to scene light.
  float outputScale = 1;

  Vec3 clipLevels;                 // The samples of the brightest neutral colour, as fractions of 65535.
  float clipCodeBeforeMatrix = 0;  // The Qlog10 code at which the first channel clips.
  float clipCodeAfterMatrix = 0;
};

CameraStage computeCameraStage(const CameraColorDescription& camera, const WhiteBalanceSettings& settings);

}  // namespace k7z
