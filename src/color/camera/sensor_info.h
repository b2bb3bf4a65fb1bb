// What a clip says about the sensor that recorded it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "color/camera/color_calibration.h"

namespace k7z {

inline constexpr std::array<uint8_t, 8> MONOCHROME_SENSOR_CODES{5, 7, 13, 15, 20, 21, 22, 24};

// The sensor code of every movie clip. Its colour is described by a SensorColorProfile.
inline constexpr uint8_t kMovieSensorCode = 128;

constexpr bool isMonochromeSensor(uint32_t sensorCode) {
  return std::ranges::find(MONOCHROME_SENSOR_CODES, sensorCode) != MONOCHROME_SENSOR_CODES.end();
}

struct SensorInfo {
  // Set in `colorScienceRef` when `calibration` is to be used.
  static constexpr int32_t kInlineCalibrationBit = 1 << 28;
  // The `colorScienceRef` of a header that names none. It has kInlineCalibrationBit set.
  static constexpr int32_t kNoColorScience = 0x7FFFFFFF;

  float exposureTime = 0;
  float shutterDegrees = 0;
  float shutterFractions = 0;  // The x of 1/x seconds.
  uint8_t sensorCode = 0;      // 0..24, or kMovieSensorCode.
  uint8_t flipFlags = 0;       // Bit 0 vertical, bit 1 horizontal.
  uint32_t filterIndex = 0;    // Optical low-pass filter, 0..22.
  int32_t colorScienceRef = kNoColorScience;
  uint32_t sensitivity = 0;
  float sensorFactorA = 0;  // When positive, the grey reference that calibrates exposure.
  float sensorFactorB = 0;
  int32_t pipelineOptionCode = -1;  // A FlashingPixelAdjust, or -1 to choose by sensor.
  uint8_t defaultDeb = 0;           // The clip's default for ClipProcessingRecord::deb.
  uint8_t pipelineFlag = 0;
  int32_t olpfInterchangeable = 0;  // 0, 1 or 2.
  ColorCalibration calibration;

  constexpr bool isMonochrome() const { return isMonochromeSensor(sensorCode); }
  constexpr bool hasInlineCalibration() const { return (colorScienceRef & kInlineCalibrationBit) != 0; }

  ColorScience colorScience() const {
    return {colorScienceRef & ~kInlineCalibrationBit,
            hasInlineCalibration() ? std::optional(calibration) : std::nullopt};
  }
};

}  // namespace k7z
