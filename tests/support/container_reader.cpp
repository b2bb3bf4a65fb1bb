/*
 * Parses a frame container and the tile table inside a chunk, and throws on a malformed layout.
 * The ContainerReader constructor checks the header and walks the directory once; the accessors
 * then find chunks by tag in the list it made. Chunks and tile streams are views into the caller's
 * buffer, which must outlive them.
 */
#include "support/container_reader.h"

#include <bit>
#include <stdexcept>

#include "support/bytes.h"

namespace k7z::test {
namespace {

void require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("frame container: " + what);
}

ByteView part(ByteView bytes, size_t offset, size_t size) {
  require(offset + size <= bytes.size(), "out of bounds");
  return bytes.subspan(offset, size);
}

// Codes are stored last letter first, so the bytes WARZ read as ZRAW.
std::string codeAt(ByteView bytes, size_t offset) {
  const ByteView letters = part(bytes, offset, 4);
  return {letters.rbegin(), letters.rend()};
}

}  // namespace

uint32_t littleEndianAt(ByteView bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  int shift = 0;
  // The loop variable is 32 bits wide so that the fourth byte can be shifted by 24 without
  // touching a sign bit. `size` may be at most 4.
  for (const uint32_t byte : part(bytes, offset, size)) {
    value |= byte << shift;
    shift += 8;
  }
  return value;
}

float floatAt(ByteView bytes, size_t offset) { return std::bit_cast<float>(littleEndianAt(bytes, offset)); }

ContainerReader::ContainerReader(ByteView buffer) : buffer_(buffer) {
  require(littleEndianAt(buffer, 0) == 24 && codeAt(buffer, 4) == "ZRAW" && littleEndianAt(buffer, 8) == 6, "header");
  const uint32_t count = littleEndianAt(buffer, 16);
  require(count == littleEndianAt(buffer, 20), "unused entries");
  // The first chunk must start right after the directory: with two entries of 12 bytes that is at
  // 48.
  size_t end = 24 + size_t{12} * count;
  for (size_t at = 24; chunks_.size() < count; at += 12) {
    // An entry holds tag, size and offset, while Chunk takes the offset before the size.
    const Chunk chunk{codeAt(buffer, at), littleEndianAt(buffer, at + 8), littleEndianAt(buffer, at + 4)};
    // Alignment is tested on the address in memory, not on the offset, so the buffer itself may
    // start anywhere.
    const auto address = reinterpret_cast<uintptr_t>(part(buffer, chunk.offset, chunk.size).data());
    // Each later chunk starts 1 to 4096 bytes after the previous end, so chunks cannot overlap. A
    // chunk that ends exactly on a page boundary is followed by a whole page of gap.
    require(chunks_.empty() ? chunk.tag == "IMGD" && chunk.offset == end && chunk.size == 488
                            : address % 4096 == 0 && chunk.offset > end && chunk.offset <= end + 4096,
            chunk.tag + " is misplaced");
    end = chunk.offset + chunk.size;
    chunks_.push_back(chunk);
  }
}

std::vector<std::string> ContainerReader::tags() const {
  std::vector<std::string> tags;
  for (const Chunk& chunk : chunks_) tags.push_back(chunk.tag);
  return tags;
}

// Returns the first chunk with the tag and throws if there is none.
ByteView ContainerReader::chunk(const std::string& tag) const {
  for (const Chunk& chunk : chunks_)
    if (chunk.tag == tag) return part(buffer_, chunk.offset, chunk.size);
  throw std::runtime_error("frame container: no " + tag);
}

std::vector<uint16_t> ContainerReader::words(const std::string& tag) const {
  const ByteView bytes = chunk(tag);
  // An odd last byte is left out.
  std::vector<uint16_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return words;
}

ContainerReader::Descriptor ContainerReader::descriptor() const {
  const ByteView bytes = chunk("IMGD");
  return {littleEndianAt(bytes, 0),  littleEndianAt(bytes, 4), littleEndianAt(bytes, 8),
          littleEndianAt(bytes, 12), codeAt(bytes, 483),       littleEndianAt(bytes, 487, 1)};
}

ExtendedTileTable::ExtendedTileTable(ByteView chunk) {
  size_t at = 0;
  // Reads the next field and moves on, so the order of the calls below is the layout of the table.
  const auto next = [&](size_t size) {
    const auto value = static_cast<uint32_t>(numberAt(part(chunk, at, size), 0, size));
    at += size;
    return value;
  };

  tiles.resize(next(1));
  flags = next(1);
  width = next(2);
  height = next(2);
  std::vector<uint32_t> lengths;
  for (Tile& tile : tiles) {
    tile.x = next(2);
    lengths.push_back(next(4));
    for (uint32_t& margin : tile.margins) margin = next(1);
    for (uint32_t& value : tile.plane) value = next(2);
    for (uint32_t& margin : tile.reducedMargins) margin = next(1);
  }
  // Component lengths are present only if one of the low four flag bits is set. The count is for
  // one tile: 4 components in 3 tiles make 12 lengths.
  if ((flags & 15) != 0) {
    componentLengths.resize(next(1) * tiles.size());
    require(next(3) == 1, "values a component");
    for (uint32_t& length : componentLengths) length = next(4);
  }
  // `at` now stands at the end of the table, and the streams lie back to back in tile order. With
  // the table ending at 60 and lengths 100 and 50, they start at 60 and 160.
  for (size_t i = 0; i < tiles.size(); at += lengths[i++]) tiles[i].stream = part(chunk, at, lengths[i]);
}

}  // namespace k7z::test
