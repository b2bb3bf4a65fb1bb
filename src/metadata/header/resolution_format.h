#pragma once

#include <cstdint>

namespace k7z {

struct ClipInfo;
class MetadataStore;

// Sets the pixel and clip aspect keys and, unless the camera named the format itself, "resolution_format_name".
void setResolutionFormat(const ClipInfo& info, MetadataStore& store, uint32_t anamorphicMode);

}  // namespace k7z
