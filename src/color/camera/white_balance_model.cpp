#include "color/camera/white_balance_model.h"

#include "color/tables/lut_set.h"

namespace k7z {
namespace {

// The JPEG XS back-end has already moved the frame's black code here, so the matrices must not take it off again.
constexpr float kDecodedBlack = 64;

}  // namespace

WhiteBalanceModel::WhiteBalanceModel(const CameraCalibration& calibration, const ProfileRecord& frame, KelvinTint white)
    : cameraToOutput_(rgbToRgbMatrix(calibration.cameraToXyz(), xyzToRgbFromPrimaries(kWideGamutPrimaries))),
      blackCode_(frame.blackCode),
      greyCode_(frame.greyCode),
      whiteFraction_(frame.whiteCode / 65535.0f),
      referenceIso_(calibration.referenceIso()) {
  // Asking for the camera's own setting means "as shot", which follows the gains of each frame.
  if (white == calibration.selectedWhiteBalance()) white = calibration.nativeWhiteBalance(frame);
  const Vec3 gains = Vec3::all(1) / calibration.whiteResponse(white);
  gainFactor_ = gains.max();
  whiteGains_ = gains / gainFactor_;
}

AffineMatrix WhiteBalanceModel::outputMatrix() const {
  return withBlackAndPedestal(cameraToOutput_, kDecodedBlack, kVym2Pedestal);
}

Vec3 WhiteBalanceModel::clipLevels() const { return Vec3::all(whiteFraction_ * whiteGains_.min()); }

AffineMatrix WhiteBalanceModel::balancedOutputMatrix() const {
  return withBlackAndPedestal(balancedMatrix(), kDecodedBlack, kVym2Pedestal);
}

Vec3 WhiteBalanceModel::balancedClipLevels() const {
  const Vec3 white = invertMat3(balancedMatrix()) * Vec3::all(1);
  return white / white.max() * whiteFraction_;
}

float WhiteBalanceModel::scale(float iso, float exposure) const {
  return gainFactor_ * (0.18f * 65535 / (greyCode_ - blackCode_) / referenceIso_ * iso * std::exp2(exposure));
}

}  // namespace k7z
