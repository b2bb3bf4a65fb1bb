// The bits of a packet header and the tag trees read from them (ISO 15444-1 B.10).
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "codecs/jpeg2000/geometry.h"
#include "codecs/stream_error.h"

namespace k7z::j2k {

class HeaderBits {
 public:
  explicit HeaderBits(std::span<const uint8_t> bytes) : rest_(bytes) {}

  // At most 32 bits.
  uint32_t read(int count) {
    while (held_ < count) takeByte();
    held_ -= count;
    return static_cast<uint32_t>(bits_ >> held_ & ((uint64_t{1} << count) - 1));
  }

  // Ends the header and answers the bytes after it.
  std::span<const uint8_t> finish() {
    if (afterFF_) takeByte();
    return rest_;
  }

 private:
  void takeByte() {
    require(!rest_.empty(), "a packet header is cut off");
    const int width = afterFF_ ? 7 : 8;
    bits_ = bits_ << width | (rest_.front() & ((1u << width) - 1));
    held_ += width;
    afterFF_ = rest_.front() == 0xFF;
    rest_ = rest_.subspan(1);
  }

  std::span<const uint8_t> rest_;
  uint64_t bits_ = 0;
  int held_ = 0;
  bool afterFF_ = false;
};

// A number for each block of a precinct's band, revealed as far as it is asked for.
class TagTree {
 public:
  struct Node {
    uint16_t bound = 0;  // The value is at least this.
    bool known = false;
  };

  static size_t nodeCount(int64_t columns, int64_t rows) {
    int64_t count = 0;
    for (int level = rootLevel(columns, rows); level >= 0; --level)
      count += ceilShift(columns, level) * ceilShift(rows, level);
    return static_cast<size_t>(count);
  }

  TagTree() = default;
  TagTree(int64_t columns, int64_t rows, std::span<Node> nodes)
      : columns_(columns), rows_(rows), nodes_(nodes.data()) {}

  // The block's value, or `limit` (below 65536) if it is at least that.
  int read(HeaderBits& bits, int64_t column, int64_t row, int limit) {
    int bound = 0;
    Node* nodes = nodes_;
    for (int level = rootLevel(columns_, rows_); level >= 0; --level) {
      const int64_t across = ceilShift(columns_, level);
      Node& node = nodes[(row >> level) * across + (column >> level)];
      for (bound = std::max<int>(bound, node.bound); !node.known && bound < limit; bound += !node.known)
        node.known = bits.read(1);
      node.bound = static_cast<uint16_t>(bound);
      nodes += across * ceilShift(rows_, level);
    }
    return bound;
  }

 private:
  static int rootLevel(int64_t columns, int64_t rows) {
    return static_cast<int>(std::bit_width(static_cast<uint64_t>(std::max(columns, rows) - 1)));
  }

  int64_t columns_ = 0;
  int64_t rows_ = 0;
  Node* nodes_ = nullptr;  // Level after level, the root first.
};

}  // namespace k7z::j2k
