/*
 * Blends measured calibrations along two axes, between the rows of a table by key and between the
 * three lights of one calibration by temperature, and carries a calibration to and from a byte
 * buffer. Reading and writing share one array type, so the stored order is the struct's memory
 * layout.
 */
#include "color/camera/color_calibration.h"

#include <bit>

#include "color/math/color_temperature.h"
#include "runtime/byte_buffer.h"

namespace k7z {
namespace {

// The first of the nearest entries, leaving out `excluded`. Null when there is no other.
const CalibrationTableEntry* nearestEntry(const CalibrationTable& table, float key,
                                          const CalibrationTableEntry* excluded) {
  const CalibrationTableEntry* nearest = nullptr;
  for (const CalibrationTableEntry& entry : table.entries)
    if (&entry != excluded && (!nearest || std::abs(entry.key - key) < std::abs(nearest->key - key))) nearest = &entry;
  return nearest;
}

}  // namespace

ColorCalibration interpolateCalibrationTable(const CalibrationTable& table, float key) {
  const CalibrationTableEntry* first = nearestEntry(table, key, nullptr);
  const CalibrationTableEntry* second = nearestEntry(table, key, first);
  ColorCalibration result{first->whiteGains, first->cameraMatrices, table.whites};
  if (!second) return result;

  const float f = (key - first->key) / (second->key - first->key);
  // Both nearest entries can lie on one side of the key: with keys 100 and 200, 90 gives f = -0.1
  // and so the first entry alone. The negated form also catches the NaN that equal keys can give.
  if (!(f > 0 && f < 1)) return result;
  for (size_t light = 0; light < 3; ++light) {
    result.whiteGains[light] = mix(first->whiteGains[light], second->whiteGains[light], f);
    result.cameraMatrices[light] = mix(first->cameraMatrices[light], second->cameraMatrices[light], f);
  }
  return result;
}

CalibratedWhite blendCalibrations(const ColorCalibration& calibration, float kelvin, float margin) {
  const auto& [gains, matrices, whites] = calibration;
  const Vec3 mireds{miredFromXyz(whites[0]), miredFromXyz(whites[1]), miredFromXyz(whites[2])};
  // The strict order also keeps the divisor of `position` above zero.
  if (!(mireds[0] > mireds[1] && mireds[1] > mireds[2])) return {gains[1], matrices[1]};

  const float mired = kelvinToMired(kelvin);
  const size_t warm = mired > mireds[1] ? 0 : 1;
  const size_t cool = warm + 1;
  const float position = (mired - mireds[cool]) / (mireds[warm] - mireds[cool]);
  // With margin 0.1, positions up to 0.05 give 0, 0.5 stays 0.5, and from 0.95 on the result is 1.
  // Temperatures beyond the outer lights are clamped to those lights.
  const float f = std::clamp((position - margin / 2) / (1 - margin), 0.0f, 1.0f);
  return {mix(gains[cool], gains[warm], f), mix(matrices[cool], matrices[warm], f)};
}

ColorCalibration readColorCalibration(ByteBuffer& in) {
  ColorCalibrationValues values;
  for (float& value : values) value = in.readFloat(/*flushTiny=*/true);
  return std::bit_cast<ColorCalibration>(values);
}

void writeColorCalibration(const ColorCalibration& calibration, ByteBuffer& out) {
  for (const float value : std::bit_cast<ColorCalibrationValues>(calibration)) out.writeFloat(value);
}

}  // namespace k7z
