#pragma once

#include <cstdint>
#include <vector>

#include "decode/clip/clip_reader.h"

namespace k7z {

// The markers of frames `first` to `last` (from 0), numbered for a clip that starts with `first` as its frame 1.
// A marked range that the cut passes through gets a marker at the cut.
std::vector<ClipMarker> trimMarkers(ClipReader& reader, uint64_t first, uint64_t last);

}  // namespace k7z
