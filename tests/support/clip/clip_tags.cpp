/*
 * Keeps tagged items in the order in which they were first set and writes them out as one block.
 * The typed setters encode a value, add type bits to the id and hand both to raw, which replaces
 * or adds.
 */
#include "support/clip/clip_tags.h"

#include <algorithm>
#include <bit>

#include "support/clip/byte_writer.h"

namespace k7z::test {
namespace {

using clip::ByteWriter;

// Compares the low 11 bits only, so 0x1019 and 0x6019 are the same item, 25.
auto hasId(uint16_t tag) {
  return [tag](const auto& item) { return ((item.tag ^ tag) & 0x7FF) == 0; };
}

}  // namespace

ClipTags& ClipTags::text(uint16_t id, std::string_view value) {
  return raw(0x1000 | id, Bytes(value.begin(), value.end()));
}

ClipTags& ClipTags::floats(uint16_t id, const std::vector<float>& values) {
  ByteWriter out;
  for (const float value : values) out.u32(std::bit_cast<uint32_t>(value));
  return raw(0x2000 | id, out.take());
}

ClipTags& ClipTags::words(uint16_t id, const std::vector<uint16_t>& values) {
  ByteWriter out;
  for (const uint16_t value : values) out.u16(value);
  return raw(0x4000 | id, out.take());
}

ClipTags& ClipTags::u32(uint16_t id, uint32_t value) { return raw(0x6000 | id, ByteWriter().u32(value).take()); }

ClipTags& ClipTags::u64(uint16_t id, uint64_t value) { return raw(id, ByteWriter().u64(value).take()); }

ClipTags& ClipTags::raw(uint16_t tag, Bytes value) {
  // A replaced item takes the new type bits too, but keeps its place.
  const auto found = std::find_if(items_.begin(), items_.end(), hasId(tag));
  (found == items_.end() ? items_.emplace_back() : *found) = {tag, std::move(value)};
  return *this;
}

// Skips the search, so an id can occur twice. After that raw replaces the first of them, and erase
// removes both.
ClipTags& ClipTags::append(uint16_t tag, Bytes value) {
  items_.push_back({tag, std::move(value)});
  return *this;
}

ClipTags& ClipTags::erase(uint16_t id) {
  std::erase_if(items_, hasId(id));
  return *this;
}

ClipTags& ClipTags::merge(const ClipTags& other) {
  for (const Item& item : other.items_) raw(item.tag, item.value);
  return *this;
}

bool ClipTags::has(uint16_t id) const { return std::any_of(items_.begin(), items_.end(), hasId(id)); }

Bytes ClipTags::bytes(uint16_t version) const {
  ByteWriter out;
  // Works on a copy, because the reversal must not reach the stored item.
  for (Item item : items_) {
    const bool littleEndian = version == 0x500 && (item.tag == 0x2008 || item.tag == 0x200D || item.tag == 0x200E);
    if (littleEndian) std::reverse(item.value.begin(), item.value.end());
    // The length includes its own four bytes of head: a 32-bit value is stored with length 8.
    out.u16(item.value.size() + 4).u16(item.tag).bytes(item.value);
  }
  return out.take();
}

}  // namespace k7z::test
