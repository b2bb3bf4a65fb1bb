// From the sensor code and filter index that a camera reports to its names and the calibration to use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace k7z {

struct ClipInfo;
class MetadataStore;

inline constexpr uint8_t kMaxSensorCode = 24;

struct SensorIdentity {
  uint32_t id;
  const char* name;  // null for sensors whose cameras name them in the header
};

// Nothing for an unknown sensor.
std::optional<SensorIdentity> lookupSensor(const ClipInfo& info);

// Corrects the sensor code, filter index, native ISO and colour version, and chooses `sensor.colorScienceRef`.
// `calibrationPresent` says whether `sensor.calibration` is filled, and afterwards whether it is used.
// False when there is no calibration for the clip.
bool resolveSensorColorScience(uint16_t headerVersion, ClipInfo& info, bool& calibrationPresent,
                               uint16_t colorScienceCode);

// The neutral-density mount needs a calibration family of its own. False when the sensor has none.
bool remapColorScienceCode(bool calibrationPresent, ClipInfo& info);

// Sets `sensor.olpfInterchangeable` and the keys of the optical low-pass filter.
void setOlpfKeys(ClipInfo& info, MetadataStore& store, std::array<uint8_t, 2> flags, std::string_view text);

}  // namespace k7z
