// The ZMD sidecar: an XML file beside a clip that holds its looks, blend choice, user information and pixel mask.
//
// A function given a path loads the file anew; one given a SidecarDocument reads what a single load found, as a
// clip's open does, so that its parts cannot come from different versions of the file. A reader treats a missing,
// malformed or unreadable file as one that holds nothing, unless a save that failed half-way left a whole copy beside
// it, which then stands in for the file; SidecarDocument::unreadable tells an unreadable file apart. A writer creates a
// missing file and keeps whatever it does not know in an existing one; it fails, leaving the file as it is, when that
// does not parse or the new text cannot be written. Any threads may call them at once.
#pragma once

#include <k7z/processing.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/lut/lut_registry.h"
#include "image/frame_decode_options.h"

namespace k7z {

namespace sidecar {
class SidecarDocument;
}
using sidecar::SidecarDocument;

enum class LookReadResult {
  Read = 0,
  NoLooks = 1,        // the record is unchanged
  ModuleMissing = 3,  // only the record's colour version is set
};

// A .cube file as a look stores it: the file and the table's edge length.
struct LutFile {
  std::string path;
  int edge = 0;

  bool operator==(const LutFile&) const = default;
};

// A look's creative LUT whose file is there but gave no table, being malformed or unreadable: the file where its
// search began (a relative lut_path taken from the sidecar's folder) with the edge length that the look gives, and
// whether the look switches it on.
struct UnloadedLut {
  LutFile file;
  bool enabled = false;
};

// Reads the primary look over the record, and clamps the record. `extendedHighlights` may be null, and changes only
// if the look says so. A creative LUT is looked for as holdLookLut says; `creativeLut` holds the one that
// record.creativeLut names, which stays loaded no longer than that, and tells whether a file of the search could not
// be read. `lutReadThisOpen` is as holdLookLut takes it. When the look names a file that is there and gives no table,
// record.creativeLut and creativeLutEnabled are 0 and `unloaded`, if given, receives it; it is reset otherwise.
LookReadResult readLooks(const SidecarDocument& sidecar, ClipProcessingRecord& record, bool* extendedHighlights,
                         HeldLut& creativeLut, LutHandle lutReadThisOpen = 0,
                         std::optional<UnloadedLut>* unloaded = nullptr);
LookReadResult readLooks(const std::string& path, ClipProcessingRecord& record, bool* extendedHighlights,
                         HeldLut& creativeLut);

enum class LookWriteResult {
  Saved = 0,
  Failed = 1,
  NothingToWrite = 2,  // looks of COLOR_VERSION_2 are not stored
};

// Stores the record as the primary look. `extendedHighlightsOff` records that the user has switched them off. The
// creative LUT is the file of the table that record.creativeLut names; when it names none that is registered, it is
// `withoutTable` if given (the file that the look had, for a record whose table is not at hand), else none.
LookWriteResult writeLooks(const std::string& path, const ClipProcessingRecord& record, bool extendedHighlightsOff,
                           const LutFile* withoutTable = nullptr);

// What a dual-exposure clip shows: a blend, or the exposure track of that number alone.
enum class BlendChoice : int32_t { None = -2, Blend = -1, TrackA = 0, TrackX = 1 };

// The record changes only when the answer is Blend. Its bias is not clamped.
BlendChoice readBlendSettings(const std::string& path, ExposureBlendRecord& record);
// The record is used only for Blend.
[[nodiscard]] bool writeBlendSettings(const std::string& path, const ExposureBlendRecord& record, BlendChoice choice);

// Named texts of the host's, such as "XMP".
std::optional<std::string> readUserInfo(const std::string& path, std::string_view name);
[[nodiscard]] bool writeUserInfo(const std::string& path, std::string_view name, std::string_view value);

// As the file has it: either number may be 0 or negative.
struct FrameRateOverride {
  int32_t numerator = 0;
  int32_t denominator = 0;
};

std::optional<FrameRateOverride> readFrameRateOverride(const SidecarDocument& sidecar);

// The pixels that the user has marked as defective. One that is switched off has kind 0.
struct PixelMask {
  bool enabled = false;
  std::vector<PixelFixEntry> pixels;
};

std::optional<PixelMask> readPixelMask(const SidecarDocument& sidecar);

}  // namespace k7z
