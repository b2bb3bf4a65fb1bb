#pragma once

#include <k7z/processing.h>

namespace k7z {

struct ClipInfo;
class MetadataStore;

// The settings that the camera recorded with a clip or a single frame, clamped.
ClipProcessingRecord loadDefaultProcessingRecord(const ClipInfo& info, const MetadataStore& store);

}  // namespace k7z
