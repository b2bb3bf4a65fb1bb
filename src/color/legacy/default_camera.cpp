/*
 * Finds the camera RGB that the early matrix gives a white, then reads it through
 * CAMERA_MATRIX_DEFAULT and its trims, so that the restated kelvin and tint describe the same
 * camera signal.
 */
#include "color/legacy/default_camera.h"

namespace k7z {
namespace {

constexpr Matrix3 CAMERA_MATRIX_LEGACY{
    {0.6375f, 0.0406f, 0.3219f}, {0.1787f, 0.9568f, -0.1355f}, {0.0264f, -0.7749f, 1.7486f}};

}  // namespace

KelvinTint correctWhiteBalanceForColorScience(int32_t code, KelvinTint white, const ColorScience& science) {
  if (code > 19 || std::abs(white.kelvin - 3200) < 1 || std::abs(white.kelvin - 5600) < 1) return white;
  const Vec3 camera = invertMatrix3(CAMERA_MATRIX_LEGACY) * xyzFromKelvinTint(white);
  return kelvinTintFromXyz(CAMERA_MATRIX_DEFAULT * (camera * defaultWhiteTrims(science) / Vec3{1, 1, 0.92f}));
}

}  // namespace k7z
