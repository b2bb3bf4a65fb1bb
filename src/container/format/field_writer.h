#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/byte_buffer.h"
#include "runtime/endian.h"

namespace k7z {

// Writes big-endian fields one after another into memory that someone else owns. Each takes the low bits of its
// argument. A field that would pass the end throws BufferUnderrun.
class FieldWriter {
 public:
  explicit FieldWriter(MutableByteSpan out) : out_(out) {}

  size_t position() const { return position_; }
  MutableByteSpan rest() const { return out_.subspan(position_); }

  // Steps over `count` bytes and hands them to the caller to fill.
  MutableByteSpan take(size_t count) {
    if (count > out_.size() - position_) throw BufferUnderrun();
    position_ += count;
    return out_.subspan(position_ - count, count);
  }

  FieldWriter& u8(uint64_t value) { return field<uint8_t>(value); }
  FieldWriter& u16(uint64_t value) { return field<uint16_t>(value); }
  FieldWriter& u32(uint64_t value) { return field<uint32_t>(value); }
  FieldWriter& u64(uint64_t value) { return field<uint64_t>(value); }
  // Leaves `count` bytes as they are.
  FieldWriter& keep(size_t count) {
    take(count);
    return *this;
  }
  FieldWriter& bytes(ByteSpan bytes) {
    std::ranges::copy(bytes, take(bytes.size()).begin());
    return *this;
  }
  FieldWriter& zeros(size_t count) {
    std::ranges::fill(take(count), 0);
    return *this;
  }

 private:
  template <class T>
  FieldWriter& field(uint64_t value) {
    writeLittleEndian(take(sizeof(T)).data(), byteSwap(static_cast<T>(value)));
    return *this;
  }

  MutableByteSpan out_;
  size_t position_ = 0;
};

}  // namespace k7z
