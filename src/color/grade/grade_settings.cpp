/*
 * Fills GradeSettings from recorded sections and keeps its flags in step with them. The section
 * setters replace the values together with their switch, so a later call wins, while
 * applyGainRatios multiplies into the stored gains and so accumulates.
 */
#include "color/grade/grade_settings.h"

#include <k7z/processing.h>

namespace k7z {
namespace {

constexpr int32_t kHighestRange = 3;

}  // namespace

void GradeSettings::setBlackGamma(const BlackGammaSection& section, bool enabled) {
  // Limited even when switched off, because the tone curves still use the range to index a table
  // of four widths.
  blackGamma_ = {{section.levels, std::clamp(section.range, 0, kHighestRange)}, enabled};
}

void GradeSettings::setLowKeySaturation(int32_t value, int32_t range, bool enabled) {
  lowKeySaturation_ = {value, enabled};
  lowKeyRange_ = std::clamp(range, 0, kHighestRange);
}

void GradeSettings::setDetail(int32_t level, int32_t limit, int32_t crisp, bool enabled) {
  // The simple form has one limit, which serves white and black too; depth stays 0.
  detail_ = {{.level = level, .limit = limit, .white = limit, .black = limit, .crisp = crisp}, enabled};
  detailExtended_ = false;
  detailDepthEnabled_ = false;
}

void GradeSettings::setDetailExtended(const DetailSection& section, bool enabled, bool depthEnabled) {
  detail_ = {section, enabled};
  detailExtended_ = true;
  detailDepthEnabled_ = depthEnabled;
}

void GradeSettings::selectOutputCurve(int32_t gammaCode) {
  switch (gammaCode) {
    case GAMMA_HDR2084: return setOutputCurveType(OUTPUT_CURVE_PQ);
    case GAMMA_HLG: return setOutputCurveType(OUTPUT_CURVE_HLG);
    default: return setOutputCurveType(OUTPUT_CURVE_GAMMA24);
  }
}

void GradeSettings::applyGainRatios(const Vec3& gains) {
  // Gains of 3, 2, 1 multiply by 1.5, 1, 0.5. Green must not be 0.
  whiteBalanceGains_ = whiteBalanceGains_ * Vec3{gains[0] / gains[1], 1, gains[2] / gains[1]};
}

void applyGradeSubset(GradeSettings& settings, GradeSectionMask mask, const BlackGammaSection& blackGamma,
                      const GammaSection& gamma, const UserMatrixSection& userMatrix) {
  if (!(mask & GRADE_PRESENT)) return;
  // A clear bit still stores the section's values, but switched off.
  settings.setBlackGamma(blackGamma, mask & GRADE_BLACK_GAMMA);
  settings.setGamma(gamma, mask & GRADE_GAMMA);
  settings.setUserMatrix(userMatrix, mask & GRADE_USER_MATRIX);
}

}  // namespace k7z
