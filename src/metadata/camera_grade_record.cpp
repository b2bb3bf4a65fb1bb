/*
 * Moves a recorded grade into the settings section by section, most setters getting their values
 * together with an enable flag taken from the mask. Black gamma, gamma and the user matrix go
 * through applyGradeSubset, which gets the whole mask instead. readGradeResults reads those same
 * three sections back out of the settings.
 */
#include "metadata/camera_grade_record.h"

#include <algorithm>

#include "color/grade/grade_settings.h"

namespace k7z {

void applyGradeRecord(GradeSettings& settings, GradeSectionMask mask, const CameraGradeRecord& r, bool detailForm) {
  const auto on = [&](GradeSection section) { return (mask & section) != 0; };
  if (!on(GRADE_PRESENT)) return;

  UserMatrixSection userMatrix;
  std::ranges::copy(r.userMatrix, userMatrix.begin());
  MultiMatrixSection multiMatrix;
  std::ranges::transform(r.multiMatrix, multiMatrix.begin(), [](const CameraGradeRecord::HueAdjustment& axis) {
    return MultiMatrixAxis{axis.phase, axis.saturation};
  });

  // The cast turns kNoRange (0xFFFF) into -1, since the section holds a signed range; lowKeyRange
  // is treated alike below.
  applyGradeSubset(
      settings, mask,
      {{r.blackGammaM, r.blackGammaR, r.blackGammaG, r.blackGammaB}, static_cast<int16_t>(r.blackGammaRange)},
      {r.gammaStep, {r.gammaM, r.gammaR, r.gammaG, r.gammaB}}, userMatrix);
  // Black, white gain and the white balance gains are passed without a flag, so they are set
  // whenever GRADE_PRESENT is, whatever the other bits say.
  settings.setBlack({r.blackM, r.blackR, r.blackG, r.blackB});
  settings.setWhiteGain(r.whiteGainStep, {r.whiteGainM, r.whiteGainR, r.whiteGainG, r.whiteGainB});
  settings.setFlare({r.flareM, r.flareR, r.flareG, r.flareB}, on(GRADE_FLARE));
  settings.setWhiteClip({r.whiteClipM, r.whiteClipR, r.whiteClipG, r.whiteClipB}, on(GRADE_WHITE_CLIP));
  // The extended form adds white, black and depth, and depth has a flag of its own. The short form
  // leaves those three recorded values unused.
  if (detailForm)
    settings.setDetailExtended(
        {r.detailLevel, r.detailLimit, r.detailWhite, r.detailBlack, r.detailCrisp, r.detailDepth}, on(GRADE_DETAIL),
        on(GRADE_DETAIL_DEPTH));
  else
    settings.setDetail(r.detailLevel, r.detailLimit, r.detailCrisp, on(GRADE_DETAIL));
  settings.setSaturation(r.saturation, on(GRADE_SATURATION));
  settings.setLowKeySaturation(r.lowKeySaturation, static_cast<int16_t>(r.lowKeyRange), on(GRADE_LOW_KEY_SATURATION));
  settings.setKneeSaturation(r.kneeSaturation, on(GRADE_KNEE_SATURATION));
  settings.setKnee({r.kneePointM, r.kneePointR, r.kneePointG, r.kneePointB},
                   {r.kneeSlopeM, r.kneeSlopeR, r.kneeSlopeG, r.kneeSlopeB}, on(GRADE_KNEE));
  settings.setMultiMatrix(multiMatrix, on(GRADE_MULTI_MATRIX));
  settings.setWhiteBalanceGains({r.whiteBalanceGains[0], r.whiteBalanceGains[1], r.whiteBalanceGains[2]});
}

GradeResults readGradeResults(const GradeSettings& settings) {
  return {settings.blackGamma().value, settings.gamma().value, settings.userMatrix().value};
}

}  // namespace k7z
