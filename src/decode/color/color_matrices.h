// The camera matrices of sensors that switch between two calibrations.
#pragma once

#include <k7z/decode_context.h>

namespace k7z {

class ClipReader;

// Those of one frame, or with -1 those of the whole clip, at the record's white balance.
ApiStatus frameColorMatrices(ClipReader& reader, int64_t frame, const ClipProcessingRecord& record,
                             ColorMatricesRecord& out);

}  // namespace k7z
