// What the colour tests share.
#pragma once

#include <gmock/gmock.h>

#include <ostream>

#include "color/settings/processing_settings.h"

namespace k7z {

inline void PrintTo(const Vec3& v, std::ostream* out) { *out << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")"; }

inline auto isNear(const Vec3& expected, float tolerance) {
  using testing::FloatNear;
  return testing::ResultOf(
      [](const Vec3& v) {
        return std::array{v[0], v[1], v[2]};
      },
      testing::ElementsAre(FloatNear(expected[0], tolerance), FloatNear(expected[1], tolerance),
                           FloatNear(expected[2], tolerance)));
}

// A colour sensor with built-in calibration 5, decoded for a BT.1886 display.
inline ProcessingSettings vym2Settings() {
  ProcessingSettings settings{
      .colorVersion = 4, .gammaCurve = GAMMA_BT1886, .colorSpace = COLOR_SPACE_REC709, .kelvin = 5600, .iso = 800};
  settings.sensor.sensorCode = 6;
  settings.sensor.colorScienceRef = 5;
  settings.sensorBlackLevel = 50;
  return settings;
}

// A movie camera, measured under three lights that are listed out of order. It was set to about 4300 K.
inline SensorColorProfile movieProfile() {
  return {.kelvin = 4300,
          .calibrationPointCount = 3,
          .calibrationPoints = {{{4300, 1.7f, 1.8f}, {6500, 2.1f, 1.4f}, {2850, 1.2f, 2.6f}}},
          .record = {.exposureIndex = 900,
                     .blackCode = 4033,
                     .greyCode = 4833,
                     .whiteCode = 61646,
                     .nativeRGain = 1.7f,
                     .nativeBGain = 1.8f,
                     .cameraToXyz = {{0.5889612f, 0.38833472f, -0.026839972f},
                                     {0.21551922f, 1.0518836f, -0.2674028f},
                                     {0.010023887f, -0.18316267f, 1.2621965f}}}};
}

}  // namespace k7z
