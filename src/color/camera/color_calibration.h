// How a sensor sees colour, measured under three lights.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "color/math/matrix.h"

namespace k7z {

class ByteBuffer;

// The 45 floats of a clip header, in their stored order. Index 0 is the warmest light and 2 the coolest.
struct ColorCalibration {
  std::array<Vec3, 3> whiteGains;         // Red, 1, blue.
  std::array<Matrix3, 3> cameraMatrices;  // Camera RGB to XYZ.
  std::array<Vec3, 3> whites;             // XYZ of the lights, on any scale.

  bool operator==(const ColorCalibration&) const = default;
};

// For std::bit_cast to and from a ColorCalibration.
using ColorCalibrationValues = std::array<float, 45>;
static_assert(sizeof(ColorCalibration) == sizeof(ColorCalibrationValues));

// Which calibration a clip uses: its own if it has one, else the built-in one that the code names.
struct ColorScience {
  int32_t code = 0;
  std::optional<ColorCalibration> calibration = std::nullopt;
};

// The calibration at one colour temperature.
struct CalibratedWhite {
  Vec3 gains;
  Matrix3 cameraMatrix;
};

// One row of a family of calibrations that share their lights and vary with a sensor setting.
struct CalibrationTableEntry {
  float key = 0;
  std::array<Vec3, 3> whiteGains;
  std::array<Matrix3, 3> cameraMatrices;
};

struct CalibrationTable {
  std::array<Vec3, 3> whites;
  std::span<const CalibrationTableEntry> entries;  // Not empty.
};

// Nothing for an unknown code, and for a clip's own calibration below colour version 3.
// `key` picks within the families of codes 105 and 115.
std::optional<ColorCalibration> calibrationForScience(const ColorScience& science, int32_t colorVersion, float key);

// Blends the two entries nearest to `key` if it lies between them, else takes the nearest.
ColorCalibration interpolateCalibrationTable(const CalibrationTable& table, float key);

// Blends, in mired, the two lights either side of `kelvin`. The fraction `margin` of each interval, half at either
// end, takes its light alone. The middle light stands in when the lights are not ordered from warm to cool.
CalibratedWhite blendCalibrations(const ColorCalibration& calibration, float kelvin, float margin = 0.1f);

// 45 big-endian floats; magnitudes below 1e-5 read as 0. Throws as the buffer does when fewer remain.
ColorCalibration readColorCalibration(ByteBuffer& in);
void writeColorCalibration(const ColorCalibration& calibration, ByteBuffer& out);

}  // namespace k7z
