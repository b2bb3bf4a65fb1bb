// The last stages of colour versions 1 to 3 and 5: a table for each channel, and truncation to the output's codes.
#pragma once

#include <array>
#include <cstdint>

#include "kernels/rows.h"

namespace k7z {

// Each has 65536 entries.
using ChannelTables = std::array<const float*, 3>;

// `out` takes the span of `indices`.
void lookupChannels(const SampleRow& indices, const ChannelTables& tables, RgbRow& out);

// Multiplies by `scale` and truncates to a component of `bits` bits, which goes into the high bits of its code.
void truncateToCodes(const RgbRow& values, float scale, int bits, RowBuffer<uint16_t>& codes);

}  // namespace k7z
