// The half of colour version 5 that depends only on ProcessingSettings, and so is cached: matrix and tone curves.
#pragma once

#include <optional>

#include "color/tables/lut_set.h"

namespace k7z {

// Nothing for another colour version, or for an unknown gamma or calibration.
std::optional<LutSet> buildChannelCurves(const ProcessingSettings& settings);

}  // namespace k7z
