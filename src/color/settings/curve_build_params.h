// The input of the colour-version-3 matrix and curve builders.
#pragma once

#include "color/settings/processing_settings.h"

namespace k7z {

// Fields without a comment are those of ProcessingSettings. A new record describes the neutral look.
struct CurveBuildParams {
  bool gradeEnabled = true;
  bool monochrome = false;
  int32_t colorVersion = 3;
  EffectiveCodes output;

  float kelvin = 5600;
  float tint = 0;
  uint32_t iso = 800;
  uint32_t referenceIso = 800;  // The ISO that isoStopsFromReference counts from.
  float exposure = 0;
  float vesk = 0;
  float brightness = 0;

  float saturation = 1;
  Vec3 gains = Vec3::all(1);
  float contrast = 0;
  float shadow = 0;
  CurvePoints lumaCurve = kIdentityCurve;
  CurvePoints redCurve = kIdentityCurve;
  CurvePoints greenCurve = kIdentityCurve;
  CurvePoints blueCurve = kIdentityCurve;
  ChannelGrades liftGammaGain = kNeutralChannelGrades;

  float sensorBlackLevel = 50;
  float blackLevel = 95;
  float whiteLevel = 685;
  float highlightKnee = 0.75f;
  bool toneMapFlag = false;

  std::optional<Matrix3> colorMatchMatrix = std::nullopt;
  ColorScience colorScience;
  float calibrationKey = 0;  // With the offset of the clip's calibration mode.
};

// `settings` have been normalised, which gave `codes`.
CurveBuildParams toCurveBuildParams(const ProcessingSettings& settings, const EffectiveCodes& codes);

// The key into a family of calibrations as the first generation reads it.
constexpr float calibrationKeyForMode(int32_t mode, float key) {
  if (mode < 0 || mode > 2) return 0;
  return mode == 1 ? key + 0.67f : key;
}

}  // namespace k7z
