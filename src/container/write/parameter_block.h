// Edits to the tagged items of a frame that is being written.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "container/clip_name.h"
#include "metadata/color_science_sets.h"
#include "runtime/byte_buffer.h"

namespace k7z {

// These two overwrite values where they stand, and leave an item of another length than expected alone.
void patchHeaderNames(MutableByteSpan block, const ClipName& name, uint32_t segmentNumber);
// An empty text leaves that timecode as it is.
void patchTimecodes(MutableByteSpan block, std::string_view absolute, std::string_view edge);

// The block with the filter, the native ISO and the calibration of `set` in place of its own.
std::vector<uint8_t> rewriteHeaderTags(ByteSpan block, const ColorScienceSet& set);

bool namesMonochromeSensor(ByteSpan block);
// The value of an item, where it stands in the block. Empty if there is none.
std::string_view itemText(ByteSpan block, int id);

// The name of a segment file, such as A001_C002_0507XY_003.K7Z.
std::string segmentFileName(const ClipName& name, uint32_t segmentNumber);

}  // namespace k7z
