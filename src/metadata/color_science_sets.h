// Cameras with an interchangeable low-pass filter have one calibration for each filter, and a clip can be switched
// to another when the camera was set to the wrong one.
#pragma once

#include <cstdint>
#include <optional>

#include "color/camera/color_calibration.h"

namespace k7z {

struct ClipInfo;

struct ColorScienceSet {
  uint32_t code;
  uint32_t filterIndex;
  uint32_t colorScienceCode;
  uint32_t nativeIso;
  ColorCalibration calibration;
};

// Nothing for an unknown code.
std::optional<ColorScienceSet> findColorScienceSet(uint32_t code);

// How many sets the clip may be switched to, and the code of each; 0 for an index out of range.
uint32_t countFilterVariants(const ClipInfo& info);
uint32_t filterVariantCode(const ClipInfo& info, int64_t index);

// "SOURCE" for 0, which stands for the clip's own calibration; null for an unknown code.
const char* filterNameOfColorScienceSet(uint32_t code);

// The name of an optical low-pass filter; null for an index that has none.
const char* olpfName(uint32_t filterIndex);

}  // namespace k7z
