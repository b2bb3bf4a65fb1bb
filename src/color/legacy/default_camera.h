// The one camera that colour versions 1 and 2 assume, whatever the sensor.
#pragma once

#include "color/camera/color_calibration.h"
#include "color/math/color_temperature.h"

namespace k7z {

// Camera RGB to XYZ.
inline constexpr Matrix3 CAMERA_MATRIX_DEFAULT{{0.4702351f, 0.32000792f, 0.20975697f},
                                               {0.107485965f, 0.89247274f, 4.1297342e-05f},
                                               {-0.04630276f, -0.4048597f, 1.4511625f}};

// The channel gains that go with CAMERA_MATRIX_DEFAULT.
constexpr Vec3 defaultWhiteTrims(const ColorScience& science) {
  return science.code == 0 && !science.calibration ? Vec3{1.1004071f, 1, 0.69664395f} : Vec3{1.205f, 1, 1.485f};
}

// Restates a white balance that the earliest firmware measured through its own matrix. Codes above 19 and the two
// presets, 3200 K and 5600 K, need no change.
KelvinTint correctWhiteBalanceForColorScience(int32_t code, KelvinTint white, const ColorScience& science);

}  // namespace k7z
