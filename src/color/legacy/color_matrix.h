// The one matrix that takes camera RGB to the output in the first generation.
#pragma once

#include <optional>

#include "color/settings/curve_build_params.h"

namespace k7z {

struct LegacyColorMatrix {
  // Colour match (from version 3), white balance, camera, adaptation, output space, gains and saturation, in the order
  // in which they act. A monochrome sensor has only the first and the gains.
  Matrix3 matrix;
  // The camera colour that the look, without its gains and saturation, shows as white. The largest channel is 1.
  Vec3 clipLevels;
};

// Nothing if the calibration or the colour space is unknown, or if the camera's data gives no usable matrix.
std::optional<LegacyColorMatrix> buildLegacyColorMatrix(const CurveBuildParams& params);

}  // namespace k7z
