// Questions about an atom in memory that need no decode. An `atom` includes its head; a span without data is a null
// buffer. The statuses are those of the exports in <k7z/raw_frame.h>.
#pragma once

#include <k7z/processing.h>

#include <optional>

#include "rawproc/image_size.h"
#include "runtime/byte_buffer.h"

namespace k7z {

struct ClipInfo;
class MetadataStore;

std::optional<ImageSize> probeRawFrameSize(ByteSpan atom);

// `size` is set for STATUS_OK and STATUS_INVALID_ARGUMENT.
ApiStatus checkRawFrameHeader(ByteSpan atom, uint32_t& size);

struct RawFrameHeaderItems {
  uint64_t timestamp = 0;
  uint64_t frameNumber = 0;
  uint64_t item210 = 0;
  uint32_t item209 = 0;
};

// `items` is set, as far as they could be read, unless the frame's head is refused or the frame is cut short.
ApiStatus readRawFrameHeaderItems(ByteSpan atom, std::optional<RawFrameHeaderItems>& items);

// The pairs that a host put into the camera.
struct ExternalSettings {
  MetadataStore* store = nullptr;  // Null if they are not wanted.
  std::optional<bool> changed{};   // Set when that is known.
};

// For a frame. `info` must be fresh.
ApiStatus decodeFrameHeaderMetadata(ByteSpan atom, ClipInfo& info, MetadataStore& store, ExternalSettings& external);

// For a clip header or a frame. A clip header with an item too short for its value throws BufferUnderrun.
ApiStatus parseHeaderAtomMetadata(ByteSpan atom, MetadataStore& store, ExternalSettings& external);

ApiStatus readRawFrameSettings(ByteSpan atom, ClipProcessingRecord& record);

}  // namespace k7z
