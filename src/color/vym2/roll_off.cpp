/*
 * Bends highlights on a logarithmic scale, with one power function and its exact inverse. The
 * public functions choose a RollOffCurve: from the preset table for standard displays, with a
 * ceiling computed from the peak for PQ and HLG, or the fixed soft clip.
 */
#include "color/vym2/roll_off.h"

#include <k7z/processing.h>

#include <algorithm>
#include <cmath>

#include "color/math/transfer_functions.h"

namespace k7z {
namespace {

struct RollOffPreset {
  std::string_view shortName, name;
  RollOffCurve standardRange;
  float pqKnee, hlgKnee;
};

// Indexed by RollOff.
constexpr RollOffPreset kPresets[] = {
    {"R_NONE", "No rolloff", {}, 0, 0},
    {"R_1_Hard", "Rolloff 1 - hard", {0.39f, 0.496564f, 2}, 0.5f, 0.36f},
    {"R_2_Medium", "Rolloff 2 - medium", {0.33f, 0.497492f, 2}, 0.4433f, 0.30f},
    {"R_3_Soft", "Rolloff 3 - soft", {0.27f, 0.500229f, 2}, 0.3867f, 0.24f},
    {"R_4_VerySoft", "Rolloff 4 - very soft", {0.21f, 0.505121f, 2}, 0.33f, 0.18f},
};

constexpr RollOffCurve kSoftClip{0, 0.537153f, 2};

bool isKnown(int32_t rollOff) { return rollOff >= 0 && rollOff < std::ssize(kPresets); }

// `knee` selects the PQ or the HLG column of the presets. The ceiling is the peak as a log level,
// and the curve ends at level 1.
std::optional<RollOffCurve> peakRollOff(int32_t rollOff, float RollOffPreset::*knee, float peak) {
  if (!isKnown(rollOff) || rollOff == ROLL_OFF_NONE) return std::nullopt;
  const RollOffCurve curve{kPresets[rollOff].*knee, rollOffLogEncode(peak), 1};
  // A ceiling below the knee or above 10 gives no usable shoulder. The default curve has an
  // infinite knee, so forward and inverse return their input.
  return curve.ceiling >= curve.knee && curve.ceiling <= 10 ? curve : RollOffCurve{};
}

}  // namespace

float RollOffCurve::forward(float x) const {
  const float level = rollOffLogEncode(x);
  if (x <= 0 || level < knee) return x;
  // Held at 0 past `end`, so brighter input stays at the ceiling and pow never sees a negative
  // base.
  const float remaining = std::max(end - level, 0.0f) / (end - knee);
  // The exponent makes the slope 1 at the knee. With the hard preset it is 1.61 / 0.106564, about
  // 15.1, and level 1 comes out at about 0.4965.
  return rollOffLogDecode(ceiling - (ceiling - knee) * std::pow(remaining, (end - knee) / (ceiling - knee)));
}

float RollOffCurve::inverse(float y) const {
  const float level = rollOffLogEncode(y);
  if (y <= 0 || level < knee) return y;
  // Levels at or above the ceiling all give `end`, as forward is flat there and their input cannot
  // be told apart.
  const float remaining = std::max(ceiling - level, 0.0f) / (ceiling - knee);
  return rollOffLogDecode(end - (end - knee) * std::pow(remaining, (ceiling - knee) / (end - knee)));
}

RollOffCurve highlightRollOff(int32_t rollOff) {
  return kPresets[isKnown(rollOff) ? rollOff : int32_t{ROLL_OFF_MEDIUM}].standardRange;
}

std::optional<RollOffCurve> pqPeakRollOff(int32_t rollOff, float peak) {
  return peakRollOff(rollOff, &RollOffPreset::pqKnee, peak);
}

std::optional<RollOffCurve> hlgPeakRollOff(int32_t rollOff) {
  return peakRollOff(rollOff, &RollOffPreset::hlgKnee, kHlgPeak);
}

float softClipRollOff(float x) { return kSoftClip.forward(x); }
// The inverse gets steeper and steeper towards the ceiling, so y is limited to 1 before it is
// expanded.
float softClipRollOffInverse(float y) { return kSoftClip.inverse(std::min(y, 1.0f)); }

std::string_view rollOffName(int32_t rollOff) { return isKnown(rollOff) ? kPresets[rollOff].name : ""; }
std::string_view rollOffShortName(int32_t rollOff) { return isKnown(rollOff) ? kPresets[rollOff].shortName : ""; }

}  // namespace k7z
