/*
 * Turns a calibration, one frame's levels and a requested white into the matrices, clip levels and
 * scale for developing that frame. The constructor settles the white balance once, and the methods
 * derive their results from it.
 */
#include "color/camera/white_balance_model.h"

#include "color/math/transfer_functions.h"
#include "color/tables/lut_set.h"
#include "image/output_job.h"

namespace k7z {

WhiteBalanceModel::WhiteBalanceModel(const CameraCalibration& calibration, const ProfileRecord& frame, KelvinTint white)
    : cameraToOutput_(rgbToRgbMatrix(calibration.cameraToXyz(), xyzToRgbFromPrimaries(kWideGamutPrimaries))),
      greyAboveBlack_(static_cast<float>(frame.greyCode - frame.blackCode)),
      whiteFraction_(frame.whiteCode / 65535.0f),
      referenceIso_(calibration.referenceIso()) {
  // Asking for the camera's own setting means "as shot", which follows the gains of each frame.
  if (white == calibration.selectedWhiteBalance()) white = calibration.nativeWhiteBalance(frame);
  const Vec3 gains = Vec3::all(1) / calibration.whiteResponse(white);
  gainFactor_ = gains.max();
  // Gains of {2, 1, 1.5} become {1, 0.5, 0.75} with a factor of 2.
  whiteGains_ = gains / gainFactor_;
}

AffineMatrix WhiteBalanceModel::outputMatrix() const {
  return withBlackAndPedestal(cameraToOutput_, kJpegXsDecodedBlack, kVym2Pedestal);
}

// After the gains each channel clips at its own level; the lowest of them serves for all three.
Vec3 WhiteBalanceModel::clipLevels() const { return Vec3::all(whiteFraction_ * whiteGains_.min()); }

AffineMatrix WhiteBalanceModel::balancedOutputMatrix() const {
  return withBlackAndPedestal(balancedMatrix(), kJpegXsDecodedBlack, kVym2Pedestal);
}

Vec3 WhiteBalanceModel::balancedClipLevels() const {
  const Vec3 white = invertMat3(balancedMatrix()) * Vec3::all(1);
  // `white` is the sensor colour that the matrix turns into output white, scaled here until its
  // largest channel sits at the white code.
  return white / white.max() * whiteFraction_;
}

float WhiteBalanceModel::scale(float iso, float exposure) const {
  return gainFactor_ * (kMidGrey * 65535 / greyAboveBlack_ / referenceIso_ * iso * std::exp2(exposure));
}

}  // namespace k7z
