// The colour description that movie clips carry in place of a ColorCalibration.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "color/math/matrix.h"

namespace k7z {

// The gains that make a grey neutral under a black body of this temperature.
struct CalibrationPoint {
  uint16_t temperature = 0;  // Kelvin.
  float redGain = 0;
  float blueGain = 0;
};

// Levels and colour of the sensor, recorded with every frame.
struct ProfileRecord {
  uint32_t exposureIndex = 0;  // ISO.
  uint16_t blackCode = 0;      // Black, 18% grey and white as 16-bit codes (frame tag 0x01900011).
  uint16_t greyCode = 0;
  uint16_t whiteCode = 0;
  float nativeRGain = 0;  // The white balance that the camera used (frame tag 0x01900009).
  float nativeBGain = 0;
  Matrix3 cameraToXyz;  // Frame tag 0x01900012.
};

// Which of a profile's values state the white balance that a clip was shot with.
inline constexpr uint32_t kWhiteBalanceByKelvin = 0;
inline constexpr uint32_t kWhiteBalanceByKelvinAndTint = 1;
inline constexpr uint32_t kWhiteBalanceByGains = 2;

struct SensorColorProfile {
  static constexpr size_t kMaxPoints = 10;

  uint16_t exposureProgram = 0;      // 1 is manual exposure.
  float kelvin = 0;                  // The temperature that the camera was set to.
  size_t calibrationPointCount = 0;  // 0 for a clip that has no profile.
  std::array<CalibrationPoint, kMaxPoints> calibrationPoints{};
  uint32_t whiteBalanceMode = kWhiteBalanceByKelvin;
  ProfileRecord record;

  // The points in use, whatever count a file or a host supplied.
  std::span<const CalibrationPoint> points() const {
    return std::span(calibrationPoints).first(std::min(calibrationPointCount, kMaxPoints));
  }
};

}  // namespace k7z
