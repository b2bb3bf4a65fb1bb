#pragma once

#include <cstdint>

namespace k7z {

struct ClipInfo;
class MetadataStore;

// Sets "zavcode", and from header version 5.0 on turns `recording.compressionValue` into the compression ratio.
void setCompressionName(ClipInfo& info, MetadataStore& store, uint16_t headerVersion, uint32_t compressionRatioX100);

}  // namespace k7z
