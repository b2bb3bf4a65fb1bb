// STAND-INS. Nothing in this file is the camera maker's data, which this project does not have. Whoever obtains the
// real values replaces them here and nowhere else.
#pragma once

#include <cstdint>
#include <string_view>

namespace k7z::stand_ins {

// The calibrations of the interchangeable filters. Each borrows the built-in calibration of the most similar filter
// on the same sensor, with its white gains trimmed so that no two are alike.
struct CalibrationBlock {
  int32_t borrowedCode;
  float redTrim;
  float blueTrim;
};

inline constexpr CalibrationBlock kCalibrationBlocks[] = {
    {15, 1.02f, 1.00f},  // 1
    {15, 0.96f, 1.00f},  // 2
    {15, 1.00f, 1.01f},  // 3
    {11, 1.00f, 1.01f},  // 4
    {11, 1.00f, 0.98f},  // 5
    {15, 1.00f, 0.98f},  // 6
    {11, 1.02f, 1.00f},  // 7
    {11, 0.98f, 1.00f},  // 8
};

// Fragments of camera ids. They are unlike any real id, so no real camera is taken for a listed one.
inline constexpr std::string_view kRecalibratedPartNumbers[] = {"PN-R01", "PN-R02", "PN-R03", "PN-R04"};
inline constexpr std::string_view kMonochromeIdPrefixes[] = {"MONO-A", "MONO-B", "MONO-C"};
inline constexpr std::string_view kMonochromePartNumbers[] = {
    "PN-M01", "PN-M02", "PN-M03", "PN-M04", "PN-M05", "PN-M06", "PN-M07", "PN-M08", "PN-M09", "PN-M10", "PN-M11",
    "PN-M12", "PN-M13", "PN-M14", "PN-M15", "PN-M16", "PN-M17", "PN-M18", "PN-M19", "PN-M20", "PN-M21", "PN-M22",
    "PN-M23", "PN-M24", "PN-M25", "PN-M26", "PN-M27", "PN-M28", "PN-M29", "PN-M30", "PN-M31", "PN-M32", "PN-M33",
    "PN-M34", "PN-M35", "PN-M36", "PN-M37", "PN-M38", "PN-M39", "PN-M40", "PN-M41",
};

}  // namespace k7z::stand_ins
