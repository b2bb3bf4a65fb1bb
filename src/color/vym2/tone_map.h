// The contrast presets of display outputs.
#pragma once

#include <k7z/processing.h>

#include <string_view>

namespace k7z {

constexpr bool isKnownToneMap(int32_t toneMap) {
  return toneMap >= TONE_MAP_LOW_CONTRAST && toneMap <= TONE_MAP_NO_CONTRAST;
}

struct ToneMapPreset {
  std::string_view name;
  CurvePoints curve;  // On rollOffLogEncode values.
};

// An unknown ToneMap is named "Not Found" and adds no contrast.
const ToneMapPreset& toneMapPreset(int32_t toneMap);

}  // namespace k7z
