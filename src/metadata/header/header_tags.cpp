#include "metadata/header/header_tags.h"

#include <algorithm>
#include <array>
#include <optional>

#include "metadata/header/derivation_pass.h"
#include "metadata/header/derived_clip_uuid.h"
#include "metadata/header/header_items.h"
#include "runtime/atom_cursor.h"

namespace k7z {
namespace {

constexpr uint16_t kItemIdMask = 0x7FF;  // the bits above give the value's type, which its id implies
constexpr uint16_t kMaxItemId = 263;

// A header of version 6.1 with this tag holds a picture that this library cannot show.
constexpr uint16_t kUnsupportedTag = 0x38B1;

struct ItemEntry {
  const KeyItem* keyItem = nullptr;
  const HandledItem* handledItem = nullptr;
};

// Every frame has a block of some hundred items, so the tables are searched once.
const std::array<ItemEntry, kMaxItemId + 1>& itemsById() {
  static const auto entries = [] {
    std::array<ItemEntry, kMaxItemId + 1> byId;
    for (const KeyItem& item : keyItems()) byId.at(item.id).keyItem = &item;
    for (const auto table : {recordingItems(), sensorItems(), lookItems()})
      for (const HandledItem& item : table) byId.at(item.id).handledItem = &item;
    return byId;
  }();
  return entries;
}

// Firmware of header version 5.0 wrote exposure time, Kelvin and tint little-endian.
bool isByteSwapped(uint16_t tag, uint16_t headerVersion) {
  return headerVersion == 0x500 && (tag == 0x2008 || tag == 0x200D || tag == 0x200E);
}

void decodeItem(HeaderTagDecoder& d, uint16_t tag, ByteSpan bytes) {
  const uint16_t id = tag & kItemIdMask;
  d.refused = tag == kUnsupportedTag && d.version == 0x601;
  if (d.refused || id > kMaxItemId) return;

  std::array<uint8_t, 4> swapped;
  if (isByteSwapped(tag, d.version) && bytes.size() >= swapped.size()) {
    std::ranges::reverse_copy(bytes.first(swapped.size()), swapped.begin());
    bytes = swapped;
  }

  ItemValue value(bytes);
  const ItemEntry& entry = itemsById()[id];
  if (entry.keyItem) decodeKeyItem(*entry.keyItem, value, d.store);
  if (entry.handledItem) entry.handledItem->decode(d, value);
}

bool describesSensor(const ClipInfo& info) {
  return !info.isMovieClip() && (info.sensor.sensorCode != 0 || info.sensor.filterIndex != 0);
}

}  // namespace

bool decodeHeaderTags(ClipInfo& info, MetadataStore& store, MetadataStore* externalSettings,
                      std::span<const uint8_t> block, uint16_t headerVersion) {
  if (describesSensor(info)) return false;

  std::optional<DerivedClipUuid> uuid;
  if (DerivedClipUuid::isNeeded(info, headerVersion)) {
    if (info.headerVersion <= 0x204) return false;
    uuid.emplace(info);
  }

  HeaderTagDecoder decoder{info, store, externalSettings, headerVersion};
  for (TagCursor cursor{AtomSource(block)}; cursor.next();) {
    const std::optional<ByteBuffer> value = cursor.readPayload();
    if (!value) continue;
    if (uuid) uuid->addItem(cursor.currentTag() & kItemIdMask, value->bytes());
    decodeItem(decoder, cursor.currentTag(), value->bytes());
    if (decoder.refused) return false;
  }

  if (uuid) info.recording.clipUuid = uuid->finish();
  return runDerivationPass(decoder);
}

bool takeExternalSettingsNotes(MetadataStore& externalSettings) {
  const bool changed = externalSettings.getInt("temp_user_external_changed") > 0;
  externalSettings.erase("temp_user_external_count");
  externalSettings.erase("temp_user_external_changed");
  return changed;
}

std::string readPrintableText(std::string_view text) {
  std::string printable(text);
  std::ranges::replace_if(
      printable, [](uint8_t c) { return c < 0x20 || c > 0x7E; }, ' ');
  printable.erase(printable.find_last_not_of(' ') + 1);
  printable.erase(0, printable.find_first_not_of(' '));
  return printable;
}

}  // namespace k7z
