/*
 * Builds a stable identifier by hashing recording properties and then selected header items with
 * MD5. The constructor feeds the properties, addItem feeds one item at a time, and finish gives
 * the digest. The hash depends on order, so the recording fields must be filled in beforehand and
 * the items must arrive in the same order each time.
 */
#include "metadata/header/derived_clip_uuid.h"

#include <algorithm>
#include <array>

#include "metadata/header/item_value.h"
#include "runtime/endian.h"

namespace k7z {
namespace {

// Little-endian, which endian.h asserts the machine to be.
template <class... Values>
void feed(Md5& md5, const Values&... values) {
  (md5.update({reinterpret_cast<const uint8_t*>(&values), sizeof values}), ...);
}

void feedFloats(Md5& md5, ItemValue& value, int count) {
  for (int i = 0; i < count; ++i) feed(md5, value.buffer().readFloat());
}

void feedText(Md5& md5, std::span<const uint8_t> value, size_t limit) {
  // A shorter text is hashed at its own length, without padding.
  md5.update(value.first(std::min(value.size(), limit)));
}

// The item fills the front of the block, and the whole block counts.
template <class Stored, size_t N>
void feedBlock(Md5& md5, ItemValue& value, std::array<Stored, N> block) {
  // The block is a copy whose initial content stands in for missing values: two 16-bit values in a
  // block of four are followed by two zeros, 8 bytes in all.
  value.readUpTo<Stored>(block);
  feed(md5, block);
}

}  // namespace

bool DerivedClipUuid::isNeeded(const ClipInfo& info, uint16_t headerVersion) {
  return headerVersion < 0x500 && info.recording.width != 0 && info.recording.clipUuid == ClipUuid{};
}

DerivedClipUuid::DerivedClipUuid(const ClipInfo& info) {
  const ClipRecordingInfo& r = info.recording;
  // The types are spelled out to fix how many bytes each field adds, whatever the type of the
  // member.
  feed<uint32_t, uint32_t, uint32_t, uint16_t>(md5_, r.width, r.height, r.frameRateNumerator, r.frameRateDenominator);
  feed<uint32_t, uint16_t, uint8_t>(md5_, r.headerWord, info.headerVersion, info.audioChannelCount);
}

void DerivedClipUuid::addItem(uint16_t id, std::span<const uint8_t> bytes) {
  ItemValue value(bytes);
  // clang-format off
  switch (id) {
    // The case decides how many bytes an item adds and in what form, so moving an id to another
    // case changes existing identifiers.
    case 2: case 3: case 4: case 5: case 6: return feedText(md5_, bytes, 41);
    case 35: return feedText(md5_, bytes, 8);
    case 36: return feedText(md5_, bytes, 6);
    case 37: return feedText(md5_, bytes, 45);
    case 41: case 42: case 48: case 49: case 50: case 51: case 54: case 65: case 66: case 81: case 82:
      return feedText(md5_, bytes, 14);
    // The added zeros count too: this item feeds 2 bytes and the next two feed 4 each.
    case 25: return feed(md5_, value.u8(), uint8_t{0});
    case 26: case 27:
      feedBlock(md5_, value, std::array<uint8_t, 3>{});
      return feed(md5_, uint8_t{0});

    case 11: case 12: case 38: case 43: case 45: case 46: case 60: case 67: case 70: case 73: case 77: case 89: case 90:
    case 93: return feed(md5_, value.u8());
    case 59: case 61: case 68: return feed(md5_, value.u16());
    case 44: case 72: return feed(md5_, value.u32());
    case 55: case 78: case 79: return feedBlock(md5_, value, std::array<uint16_t, 4>{});

    case 13: case 14: case 17: case 19: case 20: case 24: case 40: case 71: case 74: case 102:
      return feedFloats(md5_, value, 1);
    case 21: return feedFloats(md5_, value, 3);
    case 7: case 91: case 92: return feedFloats(md5_, value, 4);
    // The sum is hashed, not the recorded number: 0.25 goes in as 1.25.
    case 15: return feed(md5_, value.buffer().readFloat() + 1.0f);
    case 16: return feed(md5_, value.buffer().readFloat() - 0.4f);
    case 53: return feedBlock(md5_, value, CameraLookSettings::kIdentityCurve);
    // Other items leave the identifier as it is.
    default: return;
  }
  // clang-format on
}

}  // namespace k7z
