#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "runtime/endian.h"
#include "runtime/platform.h"

namespace k7z {

using ByteSpan = std::span<const uint8_t>;
using MutableByteSpan = std::span<uint8_t>;

// Thrown by a ByteBuffer that is asked for more than it holds. Parsers catch it once, at their boundary.
struct BufferUnderrun : std::exception {
  const char* what() const noexcept override { return "read past the end of a buffer"; }
};

// Bytes with a checked big-endian cursor, so that a parser can be written as straight-line field reads.
// An operation that would pass the end throws BufferUnderrun and changes nothing.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  // Owns `length` uninitialised, page-aligned bytes. The length is 0 if they cannot be allocated.
  explicit ByteBuffer(size_t length);
  // Reads bytes that someone else owns.
  static ByteBuffer wrap(ByteSpan bytes);
  static ByteBuffer wrap(const void* bytes, size_t length);

  ByteBuffer(ByteBuffer&& other) noexcept { *this = std::move(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;

  size_t length() const { return window_.size(); }
  size_t position() const { return position_; }
  size_t remaining() const { return window_.size() - position_; }
  // All the bytes, wherever the cursor stands.
  ByteSpan bytes() const { return window_; }
  // The bytes from the cursor on.
  ByteSpan rest() const { return window_.subspan(position_); }
  // The bytes of an owning buffer, to fill. Empty for wrapped bytes.
  MutableByteSpan writableBytes();

  uint8_t readUInt8() { return read<uint8_t>(); }
  uint16_t readUInt16() { return read<uint16_t>(); }
  uint32_t readUInt32() { return read<uint32_t>(); }
  uint64_t readUInt64() { return read<uint64_t>(); }
  int16_t readInt16() { return static_cast<int16_t>(readUInt16()); }
  // With `flushTiny`, a non-zero value of magnitude under 1e-5 is read as 0.
  float readFloat(bool flushTiny = false);
  // The next `count` bytes, not copied.
  ByteSpan readSpan(size_t count) {
    if (count > remaining()) throwUnderrun();
    position_ += count;
    return window_.subspan(position_ - count, count);
  }
  void readBytes(MutableByteSpan destination);
  // For a buffer that holds one text: at most `capacity` - 1 of its bytes, up to the first NUL.
  std::string readString(size_t capacity);
  // Overwrites the next four bytes of an owning buffer.
  void writeFloat(float value);

  void skip(size_t count) { readSpan(count); }
  void seek(size_t position);

 private:
  [[noreturn]] static void throwUnderrun();

  template <class T>
  T read() {
    return readBigEndian<T>(readSpan(sizeof(T)).data());
  }

  PageAlignedBytes storage_;
  ByteSpan window_;
  size_t position_ = 0;
};

}  // namespace k7z
