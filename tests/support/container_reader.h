// Reads the container of the asynchronous decoders by its byte offsets, as a GPU back-end would.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace k7z::test {

using ByteView = std::span<const uint8_t>;

// Everything here throws std::runtime_error for what is malformed or out of bounds.
uint32_t littleEndianAt(ByteView bytes, size_t offset, size_t size = 4);
float floatAt(ByteView bytes, size_t offset);

class ContainerReader {
 public:
  struct Chunk {
    std::string tag;
    uint32_t offset;
    uint32_t size;
  };

  struct Descriptor {
    uint32_t format;
    uint32_t layout;
    uint32_t width;
    uint32_t height;
    std::string mode;
    uint32_t exposureCode;
  };

  explicit ContainerReader(ByteView buffer);

  uint32_t capacity() const { return littleEndianAt(buffer_, 12); }
  const std::vector<Chunk>& chunks() const { return chunks_; }
  std::vector<std::string> tags() const;
  ByteView chunk(const std::string& tag) const;
  std::vector<uint16_t> words(const std::string& tag) const;

  Descriptor descriptor() const;
  uint32_t lensMode() const { return littleEndianAt(chunk("IMGD"), 16, 1); }
  ByteView decodeContext() const { return chunk("IMGD").subspan(17, 466); }

 private:
  ByteView buffer_;
  std::vector<Chunk> chunks_;
};

// The extended tile table at the start of a chunk of compressed parts.
struct ExtendedTileTable {
  struct Tile {
    uint32_t x;
    std::array<uint32_t, 4> margins;  // Top, bottom, left, right.
    std::array<uint32_t, 3> plane;    // x, width, height.
    std::array<uint32_t, 4> reducedMargins;
    ByteView stream;
  };

  explicit ExtendedTileTable(ByteView chunk);

  uint32_t flags;
  uint32_t width;
  uint32_t height;
  std::vector<uint32_t> componentLengths;  // Not for JPEG 2000.
  std::vector<Tile> tiles;
};

}  // namespace k7z::test
