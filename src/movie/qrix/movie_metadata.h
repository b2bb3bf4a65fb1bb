// How a movie's header and the tags of its frames become clip values and metadata keys.
#pragma once

#include <cstdint>
#include <span>

namespace k7z {

struct ClipInfo;
struct FrameTagRecord;
class MetadataStore;
struct MovClipHeader;
struct SensorColorProfile;

// The keys of the camera, its lens and its settings.
void setCameraKeys(const MovClipHeader& header, MetadataStore& store);

// The part of the profile that holds for the whole clip. Each frame brings the rest.
void applyColorProfile(const MovClipHeader& header, SensorColorProfile& profile);

// What all movie clips have in common.
void setQrixDefaults(ClipInfo& info, MetadataStore& store);

// A block that is refused is no failure. One with an item too short for its value throws BufferUnderrun.
void applyEmbeddedHeaderTags(std::span<const uint8_t> block, ClipInfo& info, MetadataStore& store);

// The defaults, then the frame's embedded header items, then its own tags. False if those items are damaged.
bool applyFrameInfo(const FrameTagRecord& record, ClipInfo& info, MetadataStore& store);

}  // namespace k7z
