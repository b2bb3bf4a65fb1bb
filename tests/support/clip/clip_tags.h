#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/clip/coded_picture.h"

namespace k7z::test {

// The tagged items of a header or frame, by item id. Setting an id again replaces the item where it stands.
class ClipTags {
 public:
  ClipTags& text(uint16_t id, std::string_view value);
  ClipTags& f32(uint16_t id, float value) { return floats(id, {value}); }
  ClipTags& floats(uint16_t id, const std::vector<float>& values);
  ClipTags& u8(uint16_t id, uint8_t value) { return raw(0x3000 | id, {value}); }
  ClipTags& u16(uint16_t id, uint16_t value) { return words(id, {value}); }
  ClipTags& words(uint16_t id, const std::vector<uint16_t>& values);
  ClipTags& u32(uint16_t id, uint32_t value);
  ClipTags& u64(uint16_t id, uint64_t value);
  // `tag` is the whole word: the id with any type bits.
  ClipTags& raw(uint16_t tag, Bytes value);
  // Another item, after any of the same id.
  ClipTags& append(uint16_t tag, Bytes value);

  ClipTags& erase(uint16_t id);
  ClipTags& merge(const ClipTags& other);
  bool has(uint16_t id) const;

  // The block as a header of that version stores it.
  Bytes bytes(uint16_t version = 0x600) const;

 private:
  struct Item {
    uint16_t tag;
    Bytes value;
  };
  std::vector<Item> items_;
};

}  // namespace k7z::test
