// Frames held in memory, without their clip. An `atom` includes its head; a span without data is a null buffer.
#pragma once

#include <k7z/decode.h>

#include <memory>

#include "container/frame/video_frame.h"
#include "runtime/byte_buffer.h"

namespace k7z {

struct ClipInfo;
struct PixelFixList;
class MetadataStore;

// No frame is this short.
inline constexpr size_t kTooShortForAFrame = 512;

// `frame` then points into `atom`. Answers STATUS_INVALID_PARAMETER for a null buffer, STATUS_INVALID_ARGUMENT for one
// that is too short, and STATUS_DECODE_FAILED for one that holds no frame.
ApiStatus parseHeaderFromMemory(ByteSpan atom, VideoFrame& frame);

// Describes the frame in a fresh `info` and in `store`, and builds its codec input in `frame.codestreamBuffer`, which
// the caller has set. `decodeLevel` is the output level of FrameVisitor.
bool applyHeaderToClipInfo(VideoFrame& frame, ClipInfo& info, MetadataStore& store, uint32_t decodeLevel);

// All of a host's call, once the request's headers are checked. Without `pixelFixes` it uses those registered for the
// frame's clip. Takes globalClipMutex.
ApiStatus decodeRawFrameBuffer(ByteSpan atom, const FrameDecodeRequest& request,
                               const PixelFixList* pixelFixes = nullptr);

// The points of a pixel-map atom, for frames of that size. Null if the map is malformed or empty.
std::shared_ptr<const PixelFixList> buildPixelFixListFromAtom(ByteSpan atom, uint32_t width, uint32_t height);

}  // namespace k7z
