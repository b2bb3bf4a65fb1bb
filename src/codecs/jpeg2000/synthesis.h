// The inverse wavelet transform (ISO 15444-1 annex F), from a component's decoded blocks to finished rows.
#pragma once

#include <cstdint>

#include "codecs/jpeg2000/tile_component.h"
#include "runtime/function_ref.h"

namespace k7z::j2k {

struct RowForm {
  bool floatSamples = true;  // -0.5..0.5; otherwise int16_t, 8192 times that.
  bool mirrored = false;
};

// The samples last until it returns.
using RowReceiver = FunctionRef<void(int64_t y, const void* samples)>;

// Makes rows firstRow..endRow - 1 of one resolution, in absolute coordinates, which must not be empty. All levels run
// together on a few rolling rows, and each starts a little above the rows asked for; so any ranges can be made at the
// same time, and the samples do not depend on the range.
void synthesiseRows(const TileComponent& component, int resolution, int64_t firstRow, int64_t endRow, RowForm form,
                    RowReceiver receive);

}  // namespace k7z::j2k
