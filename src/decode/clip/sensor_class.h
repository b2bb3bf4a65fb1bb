// Which raw stages suit which sensors.
#pragma once

#include "color/camera/sensor_info.h"

namespace k7z {

// A colour sensor of the maker's own cameras.
constexpr bool isColorSensor(const SensorInfo& sensor) {
  return !sensor.isMonochrome() && sensor.sensorCode != kMovieSensorCode;
}

constexpr bool isEarlyColorSensor(const SensorInfo& sensor) { return isColorSensor(sensor) && sensor.sensorCode <= 5; }

constexpr bool isLaterColorSensor(const SensorInfo& sensor) { return isColorSensor(sensor) && sensor.sensorCode > 5; }

}  // namespace k7z
