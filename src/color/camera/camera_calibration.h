// The colour model of movie clips: from a SensorColorProfile to white balance, and back.
#pragma once

#include <vector>

#include "color/camera/sensor_color_profile.h"
#include "color/math/color_temperature.h"
#include "color/settings/iso.h"

namespace k7z {

class CameraCalibration {
 public:
  explicit CameraCalibration(const SensorColorProfile& profile);

  const Matrix3& cameraToXyz() const { return profile_.record.cameraToXyz; }

  // The ISO at which the grey code is 18% grey: the recorded one under manual exposure, otherwise 800.
  float referenceIso() const;

  // The light that the white-balance gains of `record` were set for.
  KelvinTint nativeWhiteBalance(const ProfileRecord& record) const;

  // The white balance that the camera showed to its operator.
  KelvinTint selectedWhiteBalance() const;

  // The light under which a grey gives this camera colour. Kelvin lies in 1700..100000.
  KelvinTint solveKelvinTint(const Vec3& cameraRgb) const;

  // The camera colour of a grey under this light, with green at 1.
  Vec3 whiteResponse(KelvinTint light) const;

 private:
  struct Entry {
    float mired;
    Vec3 gains;
  };

  Vec3 gainsForWhite(const Vec3& gains, float mired) const;
  Vec3 interpolateWhiteGains(float mired) const;
  Vec3 whiteGainsNearestD50() const;

  SensorColorProfile profile_;
  Matrix3 xyzToCamera_;
  std::vector<Entry> entries_;  // From warm to cool, no two of one temperature.
};

struct NativeWhiteBalanceAndIso {
  KelvinTint white;
  SnappedIso sensitivity;
};

// The settings that show a movie clip as it was shot.
NativeWhiteBalanceAndIso cameraNativeWhiteBalanceAndIso(const SensorColorProfile& profile);

// The white balance that makes a measured camera colour, black removed, neutral.
KelvinTint kelvinTintFromRgbCalibrated(const SensorColorProfile& profile, const Vec3& cameraRgb);

}  // namespace k7z
