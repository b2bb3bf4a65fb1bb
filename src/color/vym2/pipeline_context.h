// ProcessingSettings in the terms of the VYM2 stages.
#pragma once

#include "color/vym2/camera_stage.h"
#include "color/vym2/grade_controls.h"
#include "color/vym2/output_settings.h"

namespace k7z {

// A plain value that a build passes to its stages. Each stage reads one member and nothing else, which is what lets
// the stages' results be cached apart.
struct PipelineContext {
  std::optional<CameraColorDescription> camera;  // Nothing for an unknown calibration.
  WhiteBalanceSettings whiteBalance;
  std::optional<GradeControls> grade;  // Nothing when the grade is off, and in colour version 5.
  OutputTransformSettings output;

  // Nothing where mapToVym2Output answers nothing.
  static std::optional<PipelineContext> fromSettings(ProcessingSettings settings);

  // Nothing without a camera.
  std::optional<CameraStage> cameraStage() const;
};

// Camera RGB reaches ZAVWideGamutRGB through cameraMatrix * gainMatrix.
struct CameraMatrices {
  Matrix3 gainMatrix;  // The white balance, a diagonal.
  Matrix3 gainInverse;
  Matrix3 cameraMatrix;
  Matrix3 cameraInverse;
};

// Nothing below colour version 4, or for an unknown gamma or calibration.
std::optional<CameraMatrices> computeCameraMatrices(const ProcessingSettings& settings);

}  // namespace k7z
