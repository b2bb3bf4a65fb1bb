#pragma once

#include <cstdint>
#include <optional>

#include "container/frame/compact_header.h"
#include "container/frame/video_frame.h"

namespace k7z {

// Writes the tile table and every tile's stream into the frame's `codestreamBuffer`, and answers their length.
// Nothing if a component lies outside the frame or cannot be read. Throws BufferUnderrun if the buffer is too small.
std::optional<size_t> buildCodecInput(const VideoFrame& frame, const CompactHeader& header, uint32_t outputLevel);

}  // namespace k7z
