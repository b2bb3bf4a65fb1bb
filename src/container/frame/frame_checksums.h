#pragma once

#include "container/frame/compact_header.h"
#include "container/frame/frame_visitor.h"

namespace k7z {

// Checks a picture against the CRC-32 values stored with it. `data` is all of the frame data.
PayloadResult verifyChecksums(const CompactHeader& header, std::span<const uint8_t> data);

}  // namespace k7z
