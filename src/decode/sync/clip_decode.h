// Decoding a frame of an open clip.
#pragma once

#include "decode/clip/loaded_clip.h"
#include "decode/sync/decode_request.h"

namespace k7z {

// All of a host's call, once the request's headers are checked. `clip` is null if none is loaded.
ApiStatus decodeTrackFrame(LoadedClip* clip, uint64_t track, uint64_t frame, const FrameDecodeRequest& request);

// Reads and decodes a frame, holding globalClipMutex throughout. `frameMetadata` may be null. Never throws.
bool decodeFrame(ClipReader& reader, VideoStream stream, uint64_t frame, const FrameDecodeParams& params,
                 MetadataStore* frameMetadata);

}  // namespace k7z
