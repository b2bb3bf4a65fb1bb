// Decoding a frame of an open clip.
#pragma once

#include "decode/clip/loaded_clip.h"
#include "decode/sync/decode_request.h"

namespace k7z {

// All of a host's call, once the request's headers are checked. `clip` is null if none is loaded.
ApiStatus decodeTrackFrame(LoadedClip* clip, uint64_t track, uint64_t frame, const FrameDecodeRequest& request);

// Gives a look the clip's colour match, for the hosts that have that feature.
void applyColorMatch(LoadedClip& clip, ProcessingSettings& look);

// As the next, and repairs the clip's listed pixels.
bool decodeFrame(LoadedClip& clip, VideoStream stream, uint64_t frame, FrameDecodeParams params,
                 MetadataStore* frameMetadata);

// Reads and decodes a frame, holding globalClipMutex throughout. `frameMetadata` may be null. Never throws.
bool decodeFrame(ClipReader& reader, VideoStream stream, uint64_t frame, const FrameDecodeParams& params,
                 MetadataStore* frameMetadata);

}  // namespace k7z
