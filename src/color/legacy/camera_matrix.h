// The first generation's camera model: from a white balance to channel gains, and from a measured colour back.
#pragma once

#include <cstdint>
#include <optional>

#include "color/camera/color_calibration.h"
#include "color/math/color_temperature.h"

namespace k7z {

// The calibration that `science` and `key` name, blended for a temperature. Nothing if there is no such calibration.
std::optional<CalibratedWhite> calibrationAtKelvin(const ColorScience& science, float kelvin, float key);

// The camera matrix and the white trims that a colour version works with: calibrationAtKelvin for version 3, and those
// of the default camera for any other.
std::optional<CalibratedWhite> cameraForScience(const ColorScience& science, int32_t colorVersion, float kelvin,
                                                float key);

// The gains that make a grey under this light neutral. Nothing if the camera matrix is singular.
std::optional<Vec3> whiteBalanceGains(const CalibratedWhite& camera, KelvinTint light);

// The light under which a grey gives this camera colour, black removed. kUnknownWhite for a colour with next to
// nothing in a channel; 0 K and tint 0 when version 3 finds no calibration.
KelvinTint solveKelvinTintFromRgb(const ColorScience& science, int32_t colorVersion, const Vec3& rgb, float key);

}  // namespace k7z
