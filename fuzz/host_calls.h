// The calls that a thorough host makes. Every buffer has exactly the size that the library asked for.
#pragma once

#include <optional>

#include "harness.h"
#include "support/host_clip.h"

namespace k7z::fuzz {

// The first segment of every K7Z clip here, and its sidecar.
inline const std::string kClipPath = "clips/A001_C001_0101AB_001.K7Z";
inline const std::string kSidecarPath = "clips/A001_C001_0101AB.ZMD";

// A buffer of the chosen layout, at the chosen size or the next smaller one that is quick to decode.
std::optional<test::Picture> chosenPicture(const Input& input, uint32_t width, uint32_t height);

// Changes the colour version and the corrections as the look choice says. 0 changes nothing.
void applyChosenLook(const Input& input, ClipProcessingRecord& record);

void readStore(const MetadataStoreHandle* store);

// Bits of the variant that add slower calls. Each starts threads, or decodes once more.
enum ExtraCalls : uint8_t { kCpuDecoder = 4, kGpuDecoder = 8, kTrim = 16, kColorTools = 32 };

// Has the decoders that the variant names deliver a frame of the clip or, without one, the atom.
void decodeInBackground(const Input& input, ClipHandle* clip, std::span<const uint8_t> atom = {});

// Makes every query, reads audio and tracks, and decodes one frame. True if that decode succeeded.
bool useClip(const Input& input, const std::string& path);

}  // namespace k7z::fuzz
