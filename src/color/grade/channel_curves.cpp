/*
 * Assembles the matrix, levels and output tables of colour version 5 from the camera stage and the
 * grade in the settings. The version, context and camera stage are checked first, so no table is
 * built for settings that cannot be served.
 */
#include "color/grade/channel_curves.h"

#include "color/grade/tone_curves.h"
#include "color/settings/processing_settings.h"
#include "color/vym2/pipeline_context.h"

namespace k7z {

std::optional<LutSet> buildChannelCurves(const ProcessingSettings& settings) {
  if (settings.colorVersion != 5) return std::nullopt;
  const std::optional<PipelineContext> context = PipelineContext::fromSettings(settings);
  const std::optional<CameraStage> camera = context ? context->cameraStage() : std::nullopt;
  if (!camera) return std::nullopt;

  GradeSettings grade;
  applyGradeSubset(grade, settings.gradeSectionMask, settings.blackGammaSection, settings.gammaSection,
                   settings.userMatrixSection);
  grade.selectOutputCurve(settings.gammaCurve);

  LutSet set;
  set.matrix.linear = colorSpaceConversionMatrix(ColorSpace::ZavWideGamutRgb, context->output.colorSpace) *
                      camera->normalizedCameraMatrix;
  // Multiplied from the left, so the user's terms mix channels already in the output colour space.
  // The fixed diagonal of ones leaves each channel's own share unchanged.
  if (const auto [t, enabled] = grade.userMatrixTerms(); enabled)
    set.matrix.linear = Matrix3{{1, t[0], t[1]}, {t[2], 1, t[3]}, {t[4], t[5], 1}} * set.matrix.linear;
  set.clipLevels = camera->clipLevels;
  set.whiteGains = camera->whiteGains;
  set.blackLevel = settings.sensorBlackLevel;
  set.scale = camera->outputScale;
  set.outputTables = buildToneCurves(grade);
  return set;
}

}  // namespace k7z
