/*
 * Splits ProcessingSettings into the separate inputs of the camera, white balance, grade and
 * output stages. fromSettings normalizes first, lets the output mapping decide whether there is a
 * context, and then fills the other members from the same settings. computeCameraMatrices goes on
 * from there through cameraStage, and a missing value at either step ends it with nothing.
 */
#include "color/vym2/pipeline_context.h"

#include "color/settings/processing_settings.h"
#include "color/vym2/tone_map.h"

namespace k7z {
namespace {

std::optional<CameraColorDescription> cameraOf(const ProcessingSettings& settings) {
  const SensorInfo& sensor = settings.sensor;
  const std::optional<ColorCalibration> calibration =
      calibrationForScience(sensor.colorScience(), settings.colorVersion, settings.calibrationKey);
  if (!calibration) return std::nullopt;
  // A positive sensorFactorA takes precedence as the grey reference; otherwise it is derived from
  // the native ISO. The black level is scaled by 16, so 256 becomes 4096.
  return CameraColorDescription{.calibration = *calibration,
                                .greyReference = sensor.sensorFactorA > 0
                                                     ? sensor.sensorFactorA
                                                     : greyFromIso(static_cast<float>(settings.nativeIso)),
                                .blackLevel = static_cast<float>(settings.sensorBlackLevel) * 16,
                                .monochromeSensor = sensor.isMonochrome()};
}

// The three exposure terms add up, with brightness counted in tenths: 5 adds 0.5.
WhiteBalanceSettings whiteBalanceOf(const ProcessingSettings& settings) {
  return {.white = {settings.kelvin, settings.tint},
          .iso = static_cast<float>(settings.iso),
          .exposure = settings.vesk + settings.exposure + settings.brightness / 10,
          .normalizeGains = settings.premiumMode};
}

std::optional<GradeControls> gradeOf(const ProcessingSettings& settings) {
  if (!settings.gradeEnabled || settings.colorVersion == 5) return std::nullopt;
  return GradeControls{
      .cdl = settings.liftGammaGain,
      .saturation = settings.saturation,
      .userLut = findLoadedLut(settings.userLut),
      .curves = {settings.contrast, settings.lumaCurve, {settings.redCurve, settings.greenCurve, settings.blueCurve}}};
}

}  // namespace

std::optional<PipelineContext> PipelineContext::fromSettings(ProcessingSettings settings) {
  // mapToVym2Output normalizes only its own copy, so without this call the camera, white balance
  // and grade would be read from settings that are not normalized.
  settings.normalize();
  std::optional<OutputTransformSettings> output = mapToVym2Output(settings);
  if (!output) return std::nullopt;
  // toneMapPreset would give an unknown code no contrast; a pipeline falls back to medium contrast
  // instead.
  if (!isKnownToneMap(output->toneMap)) output->toneMap = TONE_MAP_MEDIUM_CONTRAST;
  return PipelineContext{cameraOf(settings), whiteBalanceOf(settings), gradeOf(settings), *output};
}

std::optional<CameraStage> PipelineContext::cameraStage() const {
  if (!camera) return std::nullopt;
  return computeCameraStage(*camera, whiteBalance);
}

std::optional<CameraMatrices> computeCameraMatrices(const ProcessingSettings& settings) {
  const std::optional<PipelineContext> context = PipelineContext::fromSettings(settings);
  const std::optional<CameraStage> stage = context ? context->cameraStage() : std::nullopt;
  if (!stage) return std::nullopt;
  // The gain factor goes into the diagonal with the white gains, so cameraMatrix stays free of
  // exposure and the product of the two matrices still carries it.
  const Matrix3 gains = Matrix3::diagonal(stage->whiteGains * stage->gainFactor);
  return CameraMatrices{gains, invertMatrix3(gains), stage->balancedCameraToWorking,
                        invertMatrix3(stage->balancedCameraToWorking)};
}

}  // namespace k7z
