/*
 * Flattens the normalised settings into the record that the matrix and curve builders read. Apart
 * from plain copies and conversions to float, it settles the choices that depend on sensor, mode
 * or features: the reference ISO, the highlight knee, the colour match and the calibration key.
 */
#include "color/settings/curve_build_params.h"

#include "runtime/feature_flags.h"

namespace k7z {

CurveBuildParams toCurveBuildParams(const ProcessingSettings& settings, const EffectiveCodes& codes) {
  // The colour sensors below code 6 are all rated at ISO 800.
  const bool ratedByClip = settings.sensor.isMonochrome() || settings.sensor.sensorCode >= 6;
  // Without the extended features the match matrix is left out even when the settings enable it.
  const bool colorMatch = settings.colorMatchEnabled && hasExtendedFeatures();
  // The reference ISO is the clip's native one only with grading on and a sensor that is
  // monochrome or of code 6 or above; otherwise it is 800. In calibration mode 1 a key of 0.5
  // becomes 1.17, and a mode outside 0..2 gives 0.
  return {
      .gradeEnabled = settings.gradeEnabled,
      .monochrome = settings.sensor.isMonochrome(),
      .colorVersion = settings.colorVersion,
      .output = codes,
      .kelvin = settings.kelvin,
      .tint = settings.tint,
      .iso = settings.iso,
      .referenceIso = settings.gradeEnabled && ratedByClip ? settings.nativeIso : 800,
      .exposure = settings.exposure,
      .vesk = settings.vesk,
      .brightness = settings.brightness,
      .saturation = settings.saturation,
      .gains = {settings.redGain, settings.greenGain, settings.blueGain},
      .contrast = settings.contrast,
      .shadow = settings.shadow,
      .lumaCurve = settings.lumaCurve,
      .redCurve = settings.redCurve,
      .greenCurve = settings.greenCurve,
      .blueCurve = settings.blueCurve,
      .liftGammaGain = settings.liftGammaGain,
      .sensorBlackLevel = static_cast<float>(settings.sensorBlackLevel),
      .blackLevel = static_cast<float>(settings.blackLevel),
      .whiteLevel = static_cast<float>(settings.whiteLevel),
      .highlightKnee = settings.hdrModeFlag ? 0.25f : 0.75f,
      .toneMapFlag = settings.toneMapFlag,
      .colorMatchMatrix = colorMatch ? std::optional(settings.colorMatchMatrix) : std::nullopt,
      .colorScience = settings.sensor.colorScience(),
      .calibrationKey = calibrationKeyForMode(settings.calibrationMode, settings.calibrationKey),
  };
}

}  // namespace k7z
