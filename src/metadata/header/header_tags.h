#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k7z {

struct ClipInfo;
class MetadataStore;

// Decodes a block of tagged items, as clip headers, frame parameter blocks and movie files carry it, into `info` and
// `store`, and then derives the remaining fields and keys from them. The image size, frame rate and the other values
// of the header atom must be in `info` already. `externalSettings` receives the host-defined pairs and may be null.
//
// Answers false when the block is refused: it describes a clip that cannot be decoded, or `info` already describes a
// sensor. An item that is too short for its value throws BufferUnderrun. Either way, what earlier items set
// stays.
bool decodeHeaderTags(ClipInfo& info, MetadataStore& store, MetadataStore* externalSettings,
                      std::span<const uint8_t> block, uint16_t headerVersion);

// Removes the notes that decodeHeaderTags leaves among the host's pairs. True if they say that the pairs changed.
bool takeExternalSettingsNotes(MetadataStore& externalSettings);

// Turns every byte that is not printable ASCII into a blank, then removes the blanks at both ends.
std::string readPrintableText(std::string_view text);

}  // namespace k7z
