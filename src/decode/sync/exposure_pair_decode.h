// Decoding both exposures of a frame into one picture.
#pragma once

#include <k7z/decode.h>

#include "decode/clip/loaded_clip.h"

namespace k7z {

// For a request with a blend record, and for the larger sizes of a clip with extended highlights. `clip` is null if
// none is loaded. Other threads' decodes may run between the steps.
ApiStatus decodeExposurePair(LoadedClip* clip, uint64_t frame, const FrameDecodeRequest& request);

}  // namespace k7z
