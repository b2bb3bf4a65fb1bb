/*
 * Collects a byte layout in one growing vector. Fixed-size fields end in a single big-endian
 * writer, and the little-endian calls reach it one byte at a time. Padding only ever adds zeros.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace k7z::test::clip {

// Appends big-endian fields, so that a layout reads as one chain of calls.
class ByteWriter {
 public:
  ByteWriter& u8(uint64_t value) { return number(value, 1); }
  ByteWriter& u16(uint64_t value) { return number(value, 2); }
  ByteWriter& u32(uint64_t value) { return number(value, 4); }
  ByteWriter& u64(uint64_t value) { return number(value, 8); }
  // Low byte first: 0x1234 becomes 34 12.
  ByteWriter& u16Little(uint64_t value) { return u8(value).u8(value >> 8); }
  ByteWriter& u32Little(uint64_t value) { return u16Little(value).u16Little(value >> 16); }

  ByteWriter& bytes(std::span<const uint8_t> data) {
    for (const uint8_t byte : data) bytes_.push_back(byte);
    return *this;
  }
  ByteWriter& text(std::string_view text) {
    for (const char c : text) bytes_.push_back(static_cast<uint8_t>(c));
    return *this;
  }
  ByteWriter& zeros(size_t count) { return padTo(size() + count); }
  ByteWriter& padTo(size_t length) {
    if (length > size()) bytes_.resize(length);
    return *this;
  }
  // With a multiple of 32, a size of 33 grows to 64 and 64 stays.
  ByteWriter& alignTo(size_t multiple) { return padTo((size() + multiple - 1) / multiple * multiple); }

  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& view() const { return bytes_; }
  // Moves the bytes out, so take is the last call on a writer.
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  // Stores the low `size` bytes, highest first. Higher bits are dropped without an error, which
  // u16Little relies on.
  ByteWriter& number(uint64_t value, int size) {
    while (size-- > 0) bytes_.push_back(static_cast<uint8_t>(value >> (8 * size)));
    return *this;
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace k7z::test::clip
