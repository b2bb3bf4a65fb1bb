/*
 * Answers questions about a camera from constant tables: the names of its model and firmware, and
 * whether its build or identifier calls for a correction. Builds are matched by exact number where
 * the affected ones are scattered, and by range where they are contiguous. Lookups that find
 * nothing return null, false or the value passed in, so callers can ask about unknown cameras too.
 * The functions keep no state and can be called in any order.
 */
#include "metadata/camera_tables.h"

#include <algorithm>
#include <span>

#include "metadata/stand_ins.h"

namespace k7z {
namespace {

// The position is the model id, so a new name goes at the end; inserting one would rename every
// model after it.
constexpr const char* kCameraModelTable[] = {
    "UNKNOWN",
    "ZAV ONE",
    "SKELDA 2/3\" 8x FIXED ZOOM",
    "SKELDA-X",
    "ORVA-M",
    "ORVA-X",
    "ORVA-X MONOCHROME",
    "ORVA-M MONOCHROME",
    "BRISKEL CF",
    "BRISKEL MG",
    "BRISKEL FORGED",
    "CORVEL",
    "SKELDA-W",
    "Parvane PX1",
};

// Rows are not sorted by build: 43439 is followed by 44175. Searches must therefore be linear.
struct FirmwareVersion {
  int32_t build;
  const char* text;
};

// Build 34656 was released under two versions; the first row holds.
constexpr FirmwareVersion kFirmwareVersionTable[] = {
    {44555, "3.0.0"},     {43858, "2.0.9SB_7"}, {43816, "2.0.9SB_6"}, {43799, "2.0.9SB_5"}, {43725, "2.0.9SB_4"},
    {43719, "2.0.9SB_3"}, {43588, "2.0.9SB_2"}, {43581, "2.0.9SB_1"}, {43580, "2.0.LDS1"},  {43439, "2.0.LDS0"},
    {44175, "2.0.11"},    {43925, "2.0.10"},    {43711, "2.0.9"},     {43576, "2.0.8"},     {43550, "2.0.7"},
    {43514, "2.0.6"},     {42254, "2.0.5"},     {42192, "2.0.4"},     {42114, "2.0.3"},     {42066, "2.0.2"},
    {42030, "2.0.1"},     {41878, "2.0.0"},     {41997, "1.7.10A"},   {41989, "1.7.10"},    {41248, "1.7.9A"},
    {41245, "1.7.9"},     {41183, "1.7.8A"},    {41180, "1.7.8"},     {41121, "1.7.7A"},    {41115, "1.7.7"},
    {40980, "1.7.6A"},    {40885, "1.7.6"},     {40709, "1.7.5"},     {40329, "1.7.4"},     {39699, "1.7.3"},
    {39465, "1.7.2"},     {38417, "1.7.1"},     {38366, "1.7.0"},     {41753, "1.6.46"},    {40884, "1.6.44"},
    {40476, "1.6.42"},    {39635, "1.6.40"},    {39625, "1.6.38"},    {39361, "1.6.36"},    {39248, "1.6.34"},
    {38889, "1.6.32"},    {38822, "1.6.31"},    {38640, "1.6.30"},    {37848, "1.6.28"},    {37849, "1.6.27"},
    {36777, "1.6.26"},    {36566, "1.6.25"},    {35311, "1.6.24"},    {34656, "1.6.23"},    {34656, "1.6.22"},
    {34479, "1.6.21"},    {34350, "1.6.20"},    {34056, "1.6.19"},    {34038, "1.6.18"},    {33951, "1.6.17"},
    {33914, "1.6.16"},    {33760, "1.6.15"},    {33664, "1.6.14"},    {33632, "1.6.13"},    {33252, "1.6.12"},
    {33041, "1.6.11"},    {32936, "1.6.10"},    {32927, "1.6.9"},     {32680, "1.6.8"},     {32631, "1.6.7"},
    {32501, "1.6.6"},     {32233, "1.6.5"},     {31975, "1.6.4"},     {31973, "1.6.3"},     {31964, "1.6.2"},
    {31963, "1.6.1"},     {31961, "1.6.0"},     {33040, "1.4.12"},    {32937, "1.4.11"},    {32920, "1.4.10"},
    {31788, "1.4.9"},     {31621, "1.4.8"},     {31557, "1.4.7"},     {31449, "1.4.6"},     {31128, "1.4.5"},
    {30563, "1.4.4"},     {30429, "1.4.3"},     {29883, "1.4.2"},     {29876, "1.4.1"},     {29352, "1.4.0"},
    {28477, "1.4.0a"},    {27660, "1.3.4"},     {27030, "1.3.3"},     {26956, "1.3.2"},     {26892, "1.3.1"},
    {26890, "1.3.0"},     {25821, "1.1.6"},     {25222, "1.1.5"},     {25007, "1.1.4"},     {24599, "1.1.3"},
    {24451, "1.1.2"},     {24013, "1.1.1"},     {23970, "1.1.0"},     {22415, "1.0.1"},
};

// Versions 1.7.0 to 1.7.6A. A range would not do, because builds of the 1.6 line fall between
// them, such as 40884 (1.6.44). Each of these builds is also in the audio channel list below.
constexpr int32_t kChannelMaskRepairBuilds[] = {40980, 40885, 40709, 40329, 39699, 39465, 38417, 38366};

// Versions 1.7.0 to 2.0.5, again without the 1.6 builds that lie between, such as 41753 (1.6.46).
constexpr int32_t kAudioChannelCheckBuilds[] = {
    42254, 42192, 42114, 42066, 42030, 41878, 41997, 41989, 41248, 41245, 41183,
    41180, 41121, 41115, 40980, 40885, 40709, 40329, 39699, 39465, 38417, 38366,
};

constexpr int32_t kFirstIsoChangeBuild = 58764;
constexpr int32_t kLastIsoChangeBuild = 58851;
// Unsigned, unlike the two limits above, because correctAnamorphicMode compares it with a build
// cast to unsigned.
constexpr uint32_t kLastInvertedAnamorphicBuild = 61007;

struct ImageSize {
  uint32_t width;
  uint32_t height;

  bool operator==(const ImageSize&) const = default;
};

// Width and height must both match exactly. No size may stand in both lists, or its mode would be
// flipped whichever way it was recorded.
constexpr ImageSize kSphericalSizes[] = {{2048, 854}, {3840, 2160}, {5120, 2560}};
constexpr ImageSize kAnamorphicSizes[] = {{1408, 1152}, {2112, 1728}, {2768, 2304},
                                          {2816, 2304}, {3296, 2700}, {3240, 2700}};

bool isListed(const auto& list, const auto& value) { return std::ranges::find(list, value) != std::end(list); }

// True if at least one fragment occurs anywhere in the text; an empty list of fragments gives
// false.
bool containsAny(std::string_view text, std::span<const std::string_view> fragments) {
  return std::ranges::any_of(fragments, [&](std::string_view fragment) { return text.find(fragment) != text.npos; });
}

}  // namespace

// The id is unsigned, so one comparison covers the whole range: 13 gives the last name and 14
// gives null.
const char* cameraModelName(uint32_t modelId) {
  return modelId < std::size(kCameraModelTable) ? kCameraModelTable[modelId] : nullptr;
}

const char* firmwareVersionText(int32_t build) {
  const auto* row = std::ranges::find(kFirmwareVersionTable, build, &FirmwareVersion::build);
  return row == std::end(kFirmwareVersionTable) ? nullptr : row->text;
}

bool needsChannelMaskRepair(int32_t build) { return isListed(kChannelMaskRepairBuilds, build); }

bool needsAudioChannelCheck(int32_t build) { return isListed(kAudioChannelCheckBuilds, build); }

// The lower bound keeps the unknown build, -1, out; build 0 does count as before the change.
bool firmwareBuildBeforeIsoChange(int32_t build) { return build >= 0 && build < kFirstIsoChangeBuild; }

// Both ends belong to the range, so 58763 is still before the change and 58852 is in neither
// group.
bool firmwareBuildInIsoChange(int32_t build) { return build >= kFirstIsoChangeBuild && build <= kLastIsoChangeBuild; }

bool firmwareBuildWithIso555(int32_t build) { return build == 65964 || build == 65869; }

bool cameraIdHasListedPartNumber(std::string_view cameraId) {
  return containsAny(cameraId, stand_ins::kRecalibratedPartNumbers);
}

// The first six characters must equal a listed prefix, and a listed part number must occur
// somewhere in the identifier. A shorter identifier is compared whole, as substr stops at its end.
bool cameraIdInPartNumberTable(std::string_view cameraId) {
  return isListed(stand_ins::kMonochromeIdPrefixes, cameraId.substr(0, 6)) &&
         containsAny(cameraId, stand_ins::kMonochromePartNumbers);
}

uint32_t correctAnamorphicMode(uint32_t mode, uint16_t headerVersion, int32_t build, uint32_t width, uint32_t height) {
  // As unsigned, -1 becomes 4294967295 and exceeds the limit, so an unknown build leaves here with
  // its mode unchanged.
  if (headerVersion >= 0x600 || static_cast<uint32_t>(build) > kLastInvertedAnamorphicBuild) return mode;
  // Build 0 passes the test above, so the header version decides for it: only 0x500 to 0x50B go on
  // to the size check.
  if (build == 0 && (headerVersion < 0x500 || headerVersion > 0x50B)) return mode;
  const ImageSize size{width, height};
  // A flip needs both the mode and the size to disagree: mode 1 at 2048x854 becomes 0, and mode 0
  // at 2112x1728 becomes 1. Other modes and unlisted sizes pass through.
  if (mode == 1 && isListed(kSphericalSizes, size)) return 0;
  if (mode == 0 && isListed(kAnamorphicSizes, size)) return 1;
  return mode;
}

}  // namespace k7z
