// What the kernels need to develop one frame of a movie clip at one white balance.
#pragma once

#include "color/camera/camera_calibration.h"

namespace k7z {

class WhiteBalanceModel {
 public:
  // `frame` gives the levels and the camera's own white balance for the frame in hand.
  WhiteBalanceModel(const CameraCalibration& calibration, const ProfileRecord& frame, KelvinTint white);

  // The largest is 1; scale() makes up for that.
  const Vec3& whiteGains() const { return whiteGains_; }

  // To ZAVWideGamutRGB from samples that already carry whiteGains(), and the levels at which those clip.
  AffineMatrix outputMatrix() const;
  Vec3 clipLevels() const;

  // The same from samples as the sensor gave them.
  AffineMatrix balancedOutputMatrix() const;
  Vec3 balancedClipLevels() const;

  // From the matrices' output, as a fraction of 65535, to scene light. `exposure` is in stops.
  float scale(float iso, float exposure) const;

 private:
  Matrix3 balancedMatrix() const { return cameraToOutput_ * Matrix3::diagonal(whiteGains_); }

  Matrix3 cameraToOutput_;
  float greyAboveBlack_;  // In 16-bit codes. The recorded black counts only here: the codec has moved the samples' own.
  float whiteFraction_;
  float referenceIso_;
  Vec3 whiteGains_;
  float gainFactor_;
};

}  // namespace k7z
