// The tables of colour version 4.
#pragma once

#include <optional>
#include <span>

#include "color/tables/lut_set.h"

namespace k7z {

// Nothing for another colour version, or for an unknown gamma or calibration.
std::optional<LutSet> buildVym2LutSet(const ProcessingSettings& settings);

// The curve from the output of LutSet::matrix to a Qlog10 code with the CDL of `channel` applied. The kernels compute
// this for each pixel; the table is for hosts that develop on a GPU. `lutSet` was built from `settings`.
void buildVym2ChannelTable(const ProcessingSettings& settings, const LutSet& lutSet, size_t channel,
                           std::span<float, kCodeCount> table);

}  // namespace k7z
