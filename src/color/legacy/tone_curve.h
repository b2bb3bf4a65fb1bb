// The one output curve of colour versions 1 and 2.
#pragma once

#include <span>

#include "color/settings/curve_build_params.h"

namespace k7z {

inline constexpr size_t kLegacyToneCurveSize = 4096;

// Brightness, contrast, the luma curve and the transfer curve, for the inputs i / 4095. False for a gamma code that
// these versions lack; ProcessingSettings::normalize replaces all such codes that a host can ask for.
[[nodiscard]] bool buildLegacyToneCurve(const CurveBuildParams& params, std::span<float, kLegacyToneCurveSize> values);

}  // namespace k7z
