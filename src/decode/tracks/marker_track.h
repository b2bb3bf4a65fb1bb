#pragma once

#include <k7z/tracks.h>

#include <vector>

#include "decode/clip/clip_reader.h"

namespace k7z {

// The markers of the clip's header, then those of its marker track. None for a clip without that track.
std::vector<ClipMarker> readClipMarkers(ClipReader& reader);

// The markers that tag a frame of the clip.
std::vector<FrameItemRecord> buildFrameItems(ClipReader& reader);

}  // namespace k7z
