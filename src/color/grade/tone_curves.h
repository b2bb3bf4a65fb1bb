// The last stage of colour version 5: the camera's gamma and black gamma, a fixed look, and the output's encoding.
#pragma once

#include <span>
#include <vector>

#include "color/grade/grade_settings.h"
#include "color/tables/lut_set.h"

namespace k7z {

// Entry i of a tone curve stands for the light i / 4095, where 1 is the output's peak.
inline constexpr size_t kToneCurveSize = 4096;

// All that one channel's curve depends on. A new one is neutral.
struct ToneShape {
  float gamma = 0.45f;     // Counts within 0.1..1.45.
  float blackGamma = 1;    // Counts within 0.55..1.45.
  int32_t blackRange = 3;  // 0..3.
  OutputCurveType type = OUTPUT_CURVE_GAMMA24;

  bool operator==(const ToneShape&) const = default;
};

// Spreads a power curve with a straight toe, from 0 to 1, over at least two values.
void fillGammaCurve(std::span<float> values, float power);

// Light to light: the two gammas relative to the curve of ITU-R BT.709, so a neutral shape gives a straight line.
std::vector<float> buildToneRamp(const ToneShape& shape);

// The ramp, through the look and the encoding, to output values of 0..1.
std::vector<float> buildToneCurve(const ToneShape& shape);

// To a value of 0..65535 for each 16-bit code. Entry i lands in the middle of the 16 codes that it stands for.
std::shared_ptr<const ChannelTable> expandToneCurve(std::span<const float> curve);

// The expanded curves of the three channels, from a cache of their own.
OutputTables buildToneCurves(const GradeSettings& settings);

}  // namespace k7z
