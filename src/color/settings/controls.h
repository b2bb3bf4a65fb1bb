// The grade controls that the host record and the internal settings share.
#pragma once

#include <k7z/processing.h>

#include <algorithm>
#include <array>

// The host's types are C structs, so their comparisons live beside them, outside the namespace.
constexpr bool operator==(const ControlPoint& a, const ControlPoint& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator==(const CurvePoints& a, const CurvePoints& b) {
  return std::equal(std::begin(a.points), std::end(a.points), std::begin(b.points));
}

namespace k7z {

inline constexpr CurvePoints kIdentityCurve{{{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}}};

// Red, green and blue. Colour version 4 keeps its CDL in this form: lift is the offset, gamma the power and gain the
// slope.
using ChannelGrades = std::array<LiftGammaGain, 3>;

inline constexpr ChannelGrades kNeutralChannelGrades{{{0, 1, 1}, {0, 1, 1}, {0, 1, 1}}};

}  // namespace k7z
