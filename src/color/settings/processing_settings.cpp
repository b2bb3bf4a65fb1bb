/*
 * Settles which output codes a colour version really serves. ProcessingSettings::normalize first
 * applies the rules that can change the settings themselves, then walks the ordered substitution
 * tables with the resulting version. The codes found are returned, while the fields keep the codes
 * that were asked for.
 */
#include "color/settings/processing_settings.h"

#include <span>

namespace k7z {
namespace {

// From `lastVersion` down, `code` is served by `substitute`. Rows apply in order, so one substitute can be replaced
// by a later row.
struct Substitution {
  int32_t lastVersion, code, substitute;
};

constexpr int32_t kEveryVersion = INT32_MAX;

// The order matters. At version 2, GAMMA_HLG first becomes GAMMA_PRINT_FILM_STEEP and a later row
// turns that into GAMMA_VIDEO_FILM; with the version 2 rows on top it would stop halfway.
constexpr Substitution kGammaSubstitutions[] = {
    {kEveryVersion, kGammaUnset, GAMMA_VIDEO_FILM},
    {kEveryVersion, GAMMA_DEFAULT_LOG, GAMMA_ZAVLOGFILM},
    {3, GAMMA_HLG, GAMMA_PRINT_FILM_STEEP},
    {3, GAMMA_POWER_22, GAMMA_PRINT_FILM_STEEP},
    {3, GAMMA_POWER_26, GAMMA_PRINT_FILM_STEEP},
    {2, GAMMA_LOG100_FILM, GAMMA_VIDEO_FILM},
    {2, GAMMA_PRINT_FILM, GAMMA_VIDEO_FILM},
    {2, GAMMA_LIN_LOG_FILM, GAMMA_VIDEO_FILM},
    {2, GAMMA_PRINT_FILM_STEEP, GAMMA_VIDEO_FILM},
    {2, GAMMA_HDR2084, GAMMA_VIDEO_FILM},
    {2, GAMMA_BT1886, GAMMA_VIDEO_FILM},
    {2, GAMMA_ZAVLOGFILM, GAMMA_LOG100},
    {2, GAMMA_QLOG12, GAMMA_LOG100},
    {2, GAMMA_ACES_CC, GAMMA_LOG100},
    {2, GAMMA_QLOG10, GAMMA_LOG100},
};

constexpr Substitution kColorSpaceSubstitutions[] = {
    {kEveryVersion, kColorSpaceUnset, COLOR_SPACE_LOOK_A}, {3, COLOR_SPACE_P3_D65, COLOR_SPACE_REC709},
    {2, COLOR_SPACE_LOOK_B, COLOR_SPACE_LOOK_A},           {2, COLOR_SPACE_LOOK_C, COLOR_SPACE_LOOK_A},
    {2, COLOR_SPACE_LOOK_D, COLOR_SPACE_LOOK_A},           {2, COLOR_SPACE_LOOK_E, COLOR_SPACE_LOOK_A},
    {2, COLOR_SPACE_LOOK_F, COLOR_SPACE_LOOK_A},           {2, COLOR_SPACE_LOOK_G, COLOR_SPACE_LOOK_A},
    {2, COLOR_SPACE_REC2020, COLOR_SPACE_LOOK_A},          {2, COLOR_SPACE_ACES_AP1, COLOR_SPACE_LOOK_A},
    {2, COLOR_SPACE_ZAV_WIDE_GAMUT, COLOR_SPACE_CAMERA},   {2, COLOR_SPACE_P3_DCI, COLOR_SPACE_REC709},
    {2, COLOR_SPACE_PROPHOTO, COLOR_SPACE_ADOBE1998},
};

int32_t effectiveCode(int32_t code, int32_t colorVersion, std::span<const Substitution> substitutions) {
  // There is no early exit, because a replaced code must still meet the rows below. A code that no
  // row names comes back unchanged, even an unknown one.
  for (const Substitution& row : substitutions)
    if (colorVersion <= row.lastVersion && code == row.code) code = row.substitute;
  return code;
}

// Exposure, ISO and white balance stay: they belong to the scene, not to the grade.
void neutralizeGrade(ProcessingSettings& s) {
  s.saturation = s.redGain = s.greenGain = s.blueGain = 1;
  s.shadow = s.contrast = s.brightness = 0;
  s.lumaCurve = s.redCurve = s.greenCurve = s.blueCurve = kIdentityCurve;
  s.liftGammaGain = kNeutralChannelGrades;
  s.toneMapFlag = s.colorMatchEnabled = false;
}

}  // namespace

EffectiveCodes ProcessingSettings::normalize() {
  // Versions 1 and 2 are raised to 3, while 4 and 5 are left alone together with their saturation.
  if (sensor.isMonochrome() && colorVersion <= 3) {
    colorVersion = 3;
    if (saturation < 0.9999f || saturation > 1.0001f) saturation = 1;
  }
  if (gammaCurve == kGammaFlatLinear) {
    // This only raises: 1 and 2 become 3, and 4 stays 4. It must come before the lookups below,
    // which choose their rows by version.
    colorVersion = std::max(colorVersion, 3);
    neutralizeGrade(*this);
  }
  // A second call on the same settings changes nothing more and returns the same codes, so a
  // builder may normalise settings that already went through here.
  return {.gammaCurve = effectiveCode(gammaCurve, colorVersion, kGammaSubstitutions),
          .colorSpace = effectiveCode(colorSpace, colorVersion, kColorSpaceSubstitutions),
          .gammaFactor = gammaCurve == GAMMA_PRINT_DENSITY_CUSTOM ? toneGamma : 1};
}

}  // namespace k7z
