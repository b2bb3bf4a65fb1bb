// Shoulders that bring highlights under a display's white.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace k7z {

// Takes and gives linear light, but its levels are rollOffLogEncode values: it leaves the identity at `knee` without a
// kink and flattens out at `ceiling`, which it reaches at the input `end`. A new one is the identity.
struct RollOffCurve {
  float knee = std::numeric_limits<float>::infinity();
  float ceiling = 0;
  float end = 0;

  float forward(float x) const;
  float inverse(float y) const;

  bool operator==(const RollOffCurve&) const = default;
};

// The shoulder of a RollOff for a display whose white is 1. Unknown values give that of ROLL_OFF_MEDIUM.
RollOffCurve highlightRollOff(int32_t rollOff);

// The shoulders for displays with headroom; `peak` is their white as linear light. Nothing for ROLL_OFF_NONE and
// unknown values.
std::optional<RollOffCurve> pqPeakRollOff(int32_t rollOff, float peak);
std::optional<RollOffCurve> hlgPeakRollOff(int32_t rollOff);

// Squeezes all of scene light into about 0..1.5, so that a change of gamut treats highlights gently, and back.
float softClipRollOff(float x);
float softClipRollOffInverse(float y);

// Empty for an unknown value.
std::string_view rollOffName(int32_t rollOff);
std::string_view rollOffShortName(int32_t rollOff);

}  // namespace k7z
