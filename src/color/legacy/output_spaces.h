// The output colour spaces of the first generation.
#pragma once

#include <cstdint>
#include <optional>

#include "color/camera/color_calibration.h"
#include "color/math/chromaticity.h"

namespace k7z {

struct LegacyOutputSpace {
  Matrix3 xyzToRgb;
  Chromaticity white;
};

// `code` is an effective ColorSpaceCode. The other arguments name the camera, whose own RGB is one of the spaces.
// Nothing for an unknown code, or for that space if the camera has no matrix that can be inverted.
std::optional<LegacyOutputSpace> outputSpaceMatrix(int32_t code, const ColorScience& science, int32_t colorVersion,
                                                   float kelvin);

}  // namespace k7z
