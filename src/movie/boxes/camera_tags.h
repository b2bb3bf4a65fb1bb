// The entries of the camera tag table. Group 0 holds the camera's own clip tags, group 0x0110 EXIF tags and group
// 0x0200 maker-note tags.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "movie/boxes/box_reader.h"

namespace k7z {

template <typename T>
struct Fraction {
  T numerator = 0;
  T denominator = 1;

  // Infinite or not a number for a zero denominator.
  float value() const { return static_cast<float>(numerator) / static_cast<float>(denominator); }
  bool operator==(const Fraction&) const = default;
};
using Rational = Fraction<uint32_t>;
using SignedRational = Fraction<int32_t>;

// The sensor's white balance at one colour temperature.
struct CalibrationRecord {
  uint16_t temperature = 0;  // In Kelvin.
  Rational redGain;
  Rational blueGain;

  bool operator==(const CalibrationRecord&) const = default;
};

// The tag decides the alternative, not the entry's data type. Unknown tags have no value, nor have entries that are
// too short for theirs.
using PctgValue = std::variant<std::monostate, std::string, std::vector<uint8_t>, std::vector<uint16_t>,
                               std::vector<int16_t>, std::vector<uint32_t>, std::vector<Rational>,
                               std::vector<SignedRational>, std::vector<CalibrationRecord>>;

struct PctgEntry {
  uint16_t group = 0;
  uint16_t tag = 0;
  uint16_t dataType = 0;  // In the TIFF numbering; with the count it gives the entry's size.
  uint16_t count = 0;
  PctgValue value;
};

// The entries in file order, up to the end of `in` or the first one whose end is unknown or lies beyond it.
std::vector<PctgEntry> readCameraTags(BoxReader& in);

}  // namespace k7z
