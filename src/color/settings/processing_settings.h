// The internal description of one look: all that tables are built from, and the key under which they are cached.
#pragma once

#include "color/camera/sensor_color_profile.h"
#include "color/camera/sensor_info.h"
#include "color/grade/grade_sections.h"
#include "color/settings/controls.h"

namespace k7z {

// Gamma and colour-space codes that the library adds to the host's GammaCode and ColorSpaceCode.

// Scene-linear output with the whole grade neutral, for the half-float pixel types.
inline constexpr int32_t kGammaFlatLinear = 203;
inline constexpr int32_t kGammaUnset = 255;
inline constexpr int32_t kColorSpaceUnset = 255;

// The colour description of a movie clip.
struct MovieColor {
  SensorColorProfile profile;  // The clip's; without calibration points for any other kind of clip.
  ProfileRecord frameRecord;   // That of the frame being decoded.

  bool present() const { return profile.calibrationPointCount != 0; }
};

// What a colour version makes of the output codes that were asked for.
struct EffectiveCodes {
  int32_t gammaCurve = 0;
  int32_t colorSpace = 0;
  float gammaFactor = 1;  // `toneGamma` for GAMMA_PRINT_DENSITY_CUSTOM, else 1.
};

// Fields without a comment are those of ClipProcessingRecord.
struct ProcessingSettings {
  int32_t colorVersion = 0;  // 1..5: the version itself, not the host's ColorVersionCode.
  int32_t gammaCurve = kGammaUnset;
  int32_t colorSpace = kColorSpaceUnset;

  float kelvin = 0;
  float tint = 0;
  uint32_t iso = 0;
  float exposure = 0;
  float vesk = 0;  // Fine exposure: the record's `vesk` up to version 3, its `exposureAdjust` from version 4.
  float brightness = 0;

  bool gradeEnabled = true;  // Up to version 3 normally set; version 4: the record's; version 5: clear.
  float contrast = 0;
  float saturation = 1;  // Version 4: the CDL saturation.
  float redGain = 1;
  float greenGain = 1;
  float blueGain = 1;
  float hqv = 0;
  float shadow = 0;
  CurvePoints lumaCurve = kIdentityCurve;
  CurvePoints redCurve = kIdentityCurve;
  CurvePoints greenCurve = kIdentityCurve;
  CurvePoints blueCurve = kIdentityCurve;
  ChannelGrades liftGammaGain = kNeutralChannelGrades;
  uint64_t userLut = 0;  // Handle of a LoadedLut, or 0.

  uint64_t blackLevel = 95;
  uint64_t whiteLevel = 685;
  float toneGamma = 0.6f;
  int32_t rollOff = ROLL_OFF_SOFT;
  int32_t toneMap = TONE_MAP_MEDIUM_CONTRAST;
  float peakNits = 400;
  bool integerOutput = true;  // Clear for the 32-bit float pixel type.
  bool toneMapFlag = false;
  bool hdrModeFlag = false;

  // Versions 4 and 5 at full or premium half size, where LutSet::whiteGains apply before the demosaic and the matrix
  // leaves them out.
  bool premiumMode = false;

  float blendBias = 0;      // Exposure-pair decodes only.
  float exposureStops = 0;  // Between the two exposures of a pair.

  SensorInfo sensor;
  uint32_t sensorBlackLevel = 0;  // In 12-bit codes.
  uint32_t nativeIso = 800;
  int32_t calibrationMode = -1;  // 0..2 when the clip picks within a family of calibrations.
  float calibrationKey = 0;      // Where in that family.
  MovieColor movieColor;

  bool colorMatchEnabled = false;
  Matrix3 colorMatchMatrix;

  // Version 5: the paint controls that tables depend on.
  GradeSectionMask gradeSectionMask = 0;
  BlackGammaSection blackGammaSection;
  GammaSection gammaSection;
  UserMatrixSection userMatrixSection{};

  // Applies the rules of monochrome sensors and of kGammaFlatLinear, which can raise `colorVersion` to 3 and
  // neutralise the grade.
  EffectiveCodes normalize();

  // Whether tables built for `other` serve these settings too. Numbers match within 1e-4, curves and codes exactly,
  // and NaN matches nothing.
  bool equals(const ProcessingSettings& other) const;
};

// The key comparison of a ProcessingTableCache of settings.
struct SameTables {
  bool operator()(const ProcessingSettings& a, const ProcessingSettings& b) const { return a.equals(b); }
};

}  // namespace k7z
