// The LutSets of colour versions 1 to 3. Every builder answers nothing where buildLegacyColorMatrix does.
#pragma once

#include <optional>
#include <vector>

#include "color/legacy/channel_tables.h"

namespace k7z {

// Versions 1 and 2, whose matrix holds the exposure and whose channels share one curve.
std::optional<LutSet> buildLegacyLutSet(ProcessingSettings settings);

// Version 3, whose matrix is kept from clipping and whose tables hold the exposure.
std::optional<LutSet> buildColorV3LutSet(ProcessingSettings settings);

struct ColorV3Matrix {
  AffineMatrix matrix;  // On 16-bit codes; it leaves black at 800.
  Vec3 clipLevels;      // The largest is 1.
  CurveExposure exposure;
};

// Also nothing for an ISO of 0.
std::optional<ColorV3Matrix> buildColorV3Matrix(const CurveBuildParams& params);

// For red, green and blue: from the half code of a flat linear value at ISO 800 to the half code of the look's output.
using HalfFloatOutputCurves = std::array<std::vector<uint16_t>, 3>;
std::optional<HalfFloatOutputCurves> buildHalfFloatOutputCurves(CurveBuildParams params);

}  // namespace k7z
