/*
 * Works out a name and the aspect ratio for a clip's recorded frame size and writes them to the
 * metadata store. setResolutionFormat turns the anamorphic mode into a squeeze factor, then
 * describeFormat looks for the exact size in one of two tables, chosen by header version, and
 * computes the ratio itself when no row fits. The aspect keys are written while the name is being
 * built, and the name comes back as the return value. A name already in the store is kept, so code
 * that sets its own has to run first.
 */
#include "metadata/header/resolution_format.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "metadata/clip_info.h"
#include "metadata/metadata_store.h"
#include "metadata/number_text.h"

namespace k7z {
namespace {

struct ResolutionFormat {
  std::string_view name;
  uint32_t width;
  uint32_t height;
  float aspect;
  float numerator;
  float denominator;
};

// From header version 5.0 on. The first row of a size holds.
constexpr ResolutionFormat kResolutionFormatTable[] = {
    {"1K HD", 1280, 720, 1.78f, 16, 9},       {"1K WS", 1280, 480, 2.67f, 2.67f, 1},
    {"2K 5:4", 1920, 1536, 1.25f, 5, 4},      {"2K 4:3", 1920, 1440, 1.33f, 4, 3},
    {"2K 3:2", 1920, 1280, 1.5f, 3, 2},       {"2K HD", 1920, 1080, 1.78f, 16, 9},
    {"2K WS", 2048, 864, 2.37f, 2.37f, 1},    {"2K 2:1", 2048, 1024, 2, 2, 1},
    {"2K FF", 2048, 1080, 1.9f, 1.9f, 1},     {"2K 6:5", 1296, 1080, 1.2f, 6, 5},
    {"2.5K 5:4", 2400, 1920, 1.25f, 5, 4},    {"2.5K 4:3", 2400, 1800, 1.33f, 4, 3},
    {"2.5K 3:2", 2400, 1600, 1.5f, 3, 2},     {"2.5K HD", 2400, 1340, 1.78f, 16, 9},
    {"2.5K WS", 2560, 1080, 2.37f, 2.37f, 1}, {"2.5K 2:1", 2560, 1280, 2, 2, 1},
    {"2.5K FF", 2560, 1340, 1.9f, 1.9f, 1},   {"3K 5:4", 2880, 2304, 1.25f, 5, 4},
    {"3K 4:3", 2880, 2160, 1.33f, 4, 3},      {"3K 3:2", 2880, 1920, 1.5f, 3, 2},
    {"3K HD", 2880, 1620, 1.78f, 16, 9},      {"3K WS", 3072, 1296, 2.37f, 2.37f, 1},
    {"3K 2:1", 3072, 1536, 2, 2, 1},          {"3K FF", 3072, 1620, 1.9f, 1.9f, 1},
    {"3K 6:5", 1944, 1620, 1.2f, 6, 5},       {"3.5K 5:4", 3360, 2688, 1.25f, 5, 4},
    {"3.5K 4:3", 3360, 2520, 1.33f, 4, 3},    {"3.5K 3:2", 3360, 2240, 1.5f, 3, 2},
    {"3.5K HD", 3360, 1876, 1.78f, 16, 9},    {"3.5K WS", 3584, 1512, 2.37f, 2.37f, 1},
    {"3.5K 2:1", 3584, 1792, 2, 2, 1},        {"3.5K FF", 3584, 1876, 1.9f, 1.9f, 1},
    {"4K 5:4", 3840, 3072, 1.25f, 5, 4},      {"4K 4:3", 3840, 2880, 1.33f, 4, 3},
    {"4K 3:2", 3840, 2560, 1.5f, 3, 2},       {"4K HD", 3840, 2160, 1.78f, 16, 9},
    {"4K WS", 4096, 1728, 2.37f, 2.37f, 1},   {"4K 2:1", 4096, 2048, 2, 2, 1},
    {"4K FF", 4096, 2160, 1.9f, 1.9f, 1},     {"4K 6:5", 2592, 2160, 1.2f, 6, 5},
    {"4.5K 3:2", 4320, 2880, 1.5f, 3, 2},     {"4.5K HD", 4320, 2432, 1.78f, 16, 9},
    {"4.5K WS", 4608, 1944, 2.37f, 2.37f, 1}, {"4.5K 2:1", 4608, 2304, 2, 2, 1},
    {"4.5K FF", 4608, 2432, 1.9f, 1.9f, 1},   {"5K HD", 4800, 2700, 1.78f, 16, 9},
    {"5K WS", 5120, 2160, 2.37f, 2.37f, 1},   {"5K 2:1", 5120, 2560, 2, 2, 1},
    {"5K FF", 5120, 2700, 1.9f, 1.9f, 1},     {"5K 6:5", 3240, 2700, 1.2f, 6, 5},
    {"5.5K HD", 5280, 2960, 1.78f, 16, 9},    {"5.5K WS", 5600, 2360, 2.37f, 2.37f, 1},
    {"5.5K 2:1", 5600, 2800, 2, 2, 1},        {"5.5K FF", 5600, 2960, 1.9f, 1.9f, 1},
    {"6K HD", 5568, 3132, 1.78f, 16, 9},      {"6K WS", 6144, 2592, 2.37f, 2.37f, 1},
    {"6K 2:1", 6144, 3072, 2, 2, 1},          {"6K FF", 6144, 3160, 1.94f, 1.94f, 1},
    {"6K 6:5", 3792, 3160, 1.2f, 6, 5},       {"2K WS", 2048, 854, 2.39f, 2.39f, 1},
    {"3K WS", 3072, 1284, 2.39f, 2.39f, 1},   {"4K WS", 4096, 1708, 2.39f, 2.39f, 1},
    {"4K ANA", 2768, 2304, 1.2f, 1.2f, 1},    {"5K ANA", 3240, 2700, 1.2f, 1.2f, 1},
    {"5K ANA", 3296, 2700, 1.2f, 1.2f, 1},
};

// For header versions below 5.0. The ANA rows here hold the ratio of the widened picture: 1408 /
// 1152 is about 1.22, yet the row says 2.4. The ANA rows of the table above hold the ratio of the
// frame itself, 1.2.
constexpr ResolutionFormat kLegacyResolutionFormatTable[] = {
    {"2K 2:1", 2048, 1024, 2, 2, 1},          {"2K 16:9", 2048, 1152, 1.78f, 16, 9},
    {"2K ANA", 1408, 1152, 2.4f, 2.4f, 1},    {"3K 2:1", 3072, 1536, 2, 2, 1},
    {"3K 16:9", 3072, 1728, 1.78f, 16, 9},    {"3K ANA", 2112, 1728, 2.4f, 2.4f, 1},
    {"4K 2:1", 4096, 2048, 2, 2, 1},          {"4K HS", 4096, 1888, 2.17f, 2.17f, 1},
    {"4K HD", 3840, 2160, 1.78f, 16, 9},      {"4K OS", 4352, 2176, 2, 2, 1},
    {"4K 16:9", 4096, 2304, 1.78f, 16, 9},    {"4K ANA", 2816, 2304, 2.4f, 2.4f, 1},
    {"4.5K WS", 4480, 1920, 2.33f, 2.33f, 1}, {"4K 40", 3840, 1664, 2.33f, 2.33f, 1},
    {"4.5K WS", 4480, 1876, 2.38f, 2.38f, 1},
};

// The recorded width is multiplied by the squeeze to get the picture's true shape. The suffix goes
// on the end of the format name, and describeFormat takes an empty one to mean a spherical lens.
struct Anamorphic {
  float squeeze;
  std::string_view suffix;
};

// By anamorphic mode; 0 is a spherical lens.
constexpr Anamorphic kAnamorphicTable[] = {
    {1, ""},
    {2, " ANA 2"},
    {1.3f, " ANA 1.3"},
    {1.25f, " ANA 1.25"},
    {1.6f, " ANA 1.6"},
    {1.8f, " ANA 1.8"},
    {1.5f, " ANA 1.5"},
};

// The aspect is the rounded value that gets stored. Matching uses numerator / denominator instead,
// so the rounding does not eat into the tolerance.
struct NamedRatio {
  uint32_t numerator;
  uint32_t denominator;
  float aspect;
};

// The closest two, 5:4 and 6:5, lie 0.05 apart. With a tolerance of 0.01 a size can match one row
// at most, so the order of the rows is free.
constexpr NamedRatio kNamedRatios[] = {{16, 9, 1.78f}, {5, 4, 1.25f}, {4, 3, 1.33f}, {3, 2, 1.5f}, {6, 5, 1.2f}};

// Width and height must both match exactly. The result points into a constant table, so it stays
// valid and nobody has to free it; null means that the size is not listed.
const ResolutionFormat* findResolutionFormat(uint16_t headerVersion, uint32_t width, uint32_t height) {
  std::span<const ResolutionFormat> table = kResolutionFormatTable;
  if (headerVersion < 0x500) table = kLegacyResolutionFormatTable;
  const auto row = std::ranges::find_if(table, [&](const auto& r) { return r.width == width && r.height == height; });
  return row == table.end() ? nullptr : &*row;
}

// Both sides become floats before the division, as 16 / 9 in integers would give 1.
float ratio(uint32_t a, uint32_t b) { return static_cast<float>(a) / static_cast<float>(b); }

// The height must not be 0, which setResolutionFormat has checked by then.
std::optional<NamedRatio> findNamedRatio(uint32_t width, uint32_t height) {
  // Widths that are a multiple of the height become n:1, so 2000x1000 gives 2:1.
  if (const uint32_t whole = width / height; width % height == 0)
    return NamedRatio{whole, 1, static_cast<float>(whole)};
  // The tolerance lets sizes through that were rounded to whole pixels. From header version 5.0
  // on, 2048x1152 is in no table row, but 1.778 matches 16:9 and the name becomes "2K 16:9".
  for (const NamedRatio& named : kNamedRatios)
    if (std::abs(ratio(width, height) - ratio(named.numerator, named.denominator)) < 0.01f) return named;
  return std::nullopt;
}

void setAspectKeys(MetadataStore& store, float aspect, float numerator, float denominator) {
  store.setFloat("clip_aspect_ratio", aspect);
  store.setFloat("clip_aspect_ratio_numerator", numerator);
  store.setFloat("clip_aspect_ratio_denominator", denominator);
}

// Sets the three clip aspect keys and answers the format's name.
std::string describeFormat(const ClipInfo& info, MetadataStore& store, const Anamorphic& lens) {
  const uint32_t width = info.recording.width, height = info.recording.height;
  const bool spherical = lens.suffix.empty();
  // A 2880x2160 frame with a squeeze of 2 has 2 * 1.33, a ratio of about 2.67.
  const float desqueezed = lens.squeeze * static_cast<float>(width) / static_cast<float>(height);

  if (const ResolutionFormat* row = findResolutionFormat(info.headerVersion, width, height)) {
    // The row's ratio describes the frame as recorded, which is the picture's shape only without a
    // squeeze.
    if (spherical)
      setAspectKeys(store, row->aspect, row->numerator, row->denominator);
    else
      setAspectKeys(store, desqueezed, desqueezed, 1);
    std::string name(row->name);
    // Rows that already say ANA get no second suffix. "3K 4:3" with mode 1 becomes "3K 4:3 ANA 2",
    // while "4K ANA" stays as it is.
    return name.find(" ANA") == name.npos ? name.append(lens.suffix) : name;
  }

  // Integer division rounds down: a width of 3000 gives "2K ".
  const std::string size = std::to_string(width / 1024) + "K ";
  if (const auto named = findNamedRatio(width, height); named && spherical) {
    // Numerator and denominator are stored as integers here, whereas setAspectKeys stores them as
    // floats, so the type of these two keys depends on the path taken.
    store.setFloat("clip_aspect_ratio", named->aspect);
    store.setInt("clip_aspect_ratio_numerator", named->numerator);
    store.setInt("clip_aspect_ratio_denominator", named->denominator);
    return size + std::to_string(named->numerator) + ":" + std::to_string(named->denominator);
  }

  // Reached by unlisted sizes that have a squeeze or no common ratio. A spherical 4096x2000 frame
  // has 2.048 and is named "4K 2.05:1".
  setAspectKeys(store, desqueezed, desqueezed, 1);
  return size + formatFixed(desqueezed, 2) + ":1" + std::string(lens.suffix);
}

}  // namespace

void setResolutionFormat(const ClipInfo& info, MetadataStore& store, uint32_t anamorphicMode) {
  // Without a size no key is set at all, and the divisions further down never see a height of 0.
  if (info.recording.width == 0 || info.recording.height == 0) return;
  // Modes beyond the table count as spherical.
  const Anamorphic& lens = kAnamorphicTable[anamorphicMode < std::size(kAnamorphicTable) ? anamorphicMode : 0];
  store.setFloat("pixel_aspect_ratio", lens.squeeze);
  // Called even when the store already has a name, because this call also sets the aspect keys.
  const std::string name = describeFormat(info, store, lens);
  if (!store.has("resolution_format_name")) store.setString("resolution_format_name", name);
}

}  // namespace k7z
