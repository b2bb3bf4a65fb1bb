/*
 * Keeps metadata as named items that hold an integer, a string, a float or nothing, and converts
 * between these on reading. The setters all end in set(), the one place where keys starting with
 * "DEBUG_" are turned away. Lookups by key or by position never fail: they answer with a shared
 * empty item when there is nothing to find. The two functions at the end check a handle from
 * outside before its store is used.
 */
#include "metadata/metadata_store.h"

#include <algorithm>
#include <iterator>

#include "metadata/number_text.h"
#include "runtime/ascii.h"
#include "runtime/feature_flags.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// The keys that survive pruneToFrameKeys. New ones have to go in at their sorted place.
constexpr std::string_view kFrameMetadataKeys[] = {
    "broadcast_settings",
    "camera_acceleration_x",
    "camera_acceleration_y",
    "camera_acceleration_z",
    "camera_rotation_x",
    "camera_rotation_y",
    "camera_rotation_z",
    "dal_mount_nd_stops",
    "dal_mount_shutter_type",
    "exposure_adjust",
    "exposure_compensation",
    "exposure_time",
    "external_tally",
    "external_tally_color",
    "frame_absolute_timecode",
    "frame_edge_timecode",
    "frame_ptp_timestamp",
    "frame_timestamp",
    "hdr_stops_over",
    "iso",
    "lens_aperture",
    "lens_aperture_label",
    "lens_cooke_i_dynamic",
    "lens_focal_length",
    "lens_focal_length_micrometers",
    "lens_focus_distance",
    "lens_focus_distance_far",
    "lens_focus_distance_near",
    "lens_hyperfocal_distance",
    "nd_stops",
    "record_framerate",
    "record_framerate_denominator",
    "record_framerate_numerator",
    "shutter_degrees",
    "shutter_fractions",
    "shutter_phase_offset",
    "white_balance_kelvin",
    "white_balance_tint",
};
// The binary search in pruneToFrameKeys would miss keys in an unsorted list, and their items would
// be erased.
static_assert(std::ranges::is_sorted(kFrameMetadataKeys));

// Lives as long as the program, so the lookups can return a reference to it.
const MetadataItem kNoItem;

bool isFiltered(std::string_view key) { return key.starts_with("DEBUG_"); }

}  // namespace

MetadataItemType MetadataItem::type() const {
  if (std::holds_alternative<uint32_t>(value_)) return METADATA_TYPE_INT;
  if (std::holds_alternative<std::string>(value_)) return METADATA_TYPE_STRING;
  return std::holds_alternative<float>(value_) ? METADATA_TYPE_FLOAT : METADATA_TYPE_NONE;
}

// A string counts as its length, so "abc" gives 3. Floats are rounded by adding a half and cutting
// off: 2.6 gives 3, 2.4 gives 2. An empty item gives 0.
uint32_t MetadataItem::asInt() const {
  if (const auto* number = std::get_if<uint32_t>(&value_)) return *number;
  if (const auto* text = std::get_if<std::string>(&value_)) return static_cast<uint32_t>(text->size());
  return truncateTo<uint32_t>(asFloat() + 0.5f);
}

std::string MetadataItem::asString() const {
  if (const auto* number = std::get_if<uint32_t>(&value_)) return std::to_string(*number);
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  if (const auto* real = std::get_if<float>(&value_)) return formatGeneral(*real);
  return {};
}

// Integers above 16777216 may lose their last digits, since a float has 24 bits of precision:
// 16777217 becomes 16777216.
float MetadataItem::asFloat() const {
  if (const auto* number = std::get_if<uint32_t>(&value_)) return static_cast<float>(*number);
  if (const auto* text = std::get_if<std::string>(&value_)) return static_cast<float>(text->size());
  if (const auto* real = std::get_if<float>(&value_)) return *real;
  return 0;
}

bool MetadataStore::KeyLess::operator()(std::string_view a, std::string_view b) const {
  // Keys that differ only in case are the same key. The cast keeps the order independent of
  // whether char is signed.
  const auto folded = [](char c) { return static_cast<uint8_t>(ascii::toLower(c)); };
  return std::ranges::lexicographical_compare(a, b, {}, folded, folded);
}

void MetadataStore::setInt(std::string_view key, uint32_t value) { set(key, MetadataItem(value)); }

void MetadataStore::setFloat(std::string_view key, float value) { set(key, MetadataItem(value)); }

// Text from a fixed-size field may carry padding, so it is cut at the first NUL; setStdString
// takes its text whole.
void MetadataStore::setString(std::string_view key, std::string_view text) {
  setStdString(key, std::string(ascii::untilNul(text)));
}

void MetadataStore::setStdString(std::string_view key, std::string text) { set(key, MetadataItem(std::move(text))); }

// Integer items have 32 bits, so larger numbers are stored as decimal text.
void MetadataStore::setUInt64(std::string_view key, uint64_t value) { setStdString(key, std::to_string(value)); }

void MetadataStore::set(std::string_view key, MetadataItem value) {
  // An existing key gets the new value but keeps the spelling under which it was first added.
  if (!isFiltered(key)) items_.insert_or_assign(std::string(key), std::move(value));
}

void MetadataStore::erase(std::string_view key) {
  if (const auto entry = items_.find(key); entry != items_.end()) items_.erase(entry);
}

void MetadataStore::pruneToFrameKeys() {
  if (getFeatureFlag(FLAG_PRUNE_FRAME_METADATA) == 0) return;
  // This search compares exact bytes, unlike the lookups in the store: a key spelt "ISO" would be
  // erased although the list has "iso".
  std::erase_if(items_, [](const auto& entry) {
    return !std::ranges::binary_search(kFrameMetadataKeys, std::string_view(entry.first));
  });
}

const MetadataItem& MetadataStore::item(std::string_view key) const {
  const auto entry = items_.find(key);
  return entry == items_.end() || isFiltered(key) ? kNoItem : entry->second;
}

MetadataStore::Items::const_iterator MetadataStore::entryAt(uint64_t index) const {
  // The index is capped at the item count before the cast, so a huge one ends at end() instead of
  // turning negative.
  return std::next(items_.begin(), static_cast<std::ptrdiff_t>(std::min<uint64_t>(index, items_.size())));
}

std::string MetadataStore::keyAt(uint64_t index) const {
  const auto entry = entryAt(index);
  return entry == items_.end() ? std::string() : entry->first;
}

const MetadataItem& MetadataStore::itemAt(uint64_t index) const {
  const auto entry = entryAt(index);
  return entry == items_.end() ? kNoItem : entry->second;
}

// Null passes as valid, meaning that no handle was given. Otherwise version and size must both
// match this build's layout.
bool isValidMetadataStoreHandle(const MetadataStoreHandle* handle) {
  return handle == nullptr || (handle->version == METADATA_STORE_HANDLE_VERSION && handle->size == sizeof *handle);
}

MetadataStore* storeOf(const MetadataStoreHandle* handle) {
  // Null is tested separately because the check above accepts it. Callers get null both for no
  // handle and for one that does not match.
  return handle != nullptr && isValidMetadataStoreHandle(handle) ? static_cast<MetadataStore*>(handle->store) : nullptr;
}

}  // namespace k7z
