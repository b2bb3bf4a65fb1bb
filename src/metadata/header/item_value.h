#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "metadata/header/header_tags.h"
#include "runtime/ascii.h"
#include "runtime/byte_buffer.h"

namespace k7z {

// The value of one header item, never empty, in the forms that items come in. Numbers are read one after another
// and throw BufferUnderrun when the value is too short; texts always start at its first byte.
class ItemValue {
 public:
  static constexpr size_t kMaxTextLength = 255;

  explicit ItemValue(std::span<const uint8_t> bytes) : bytes_(bytes), buffer_(ByteBuffer::wrap(bytes)) {}

  size_t size() const { return bytes_.size(); }
  ByteBuffer& buffer() { return buffer_; }

  uint8_t u8() { return buffer_.readUInt8(); }
  uint16_t u16() { return buffer_.readUInt16(); }
  uint32_t u32() { return buffer_.readUInt32(); }
  uint64_t u64() { return buffer_.readUInt64(); }
  // Magnitudes below 1e-5 read as 0.
  float f32() { return buffer_.readFloat(true); }

  // Fills as many of the fields as the whole value has numbers of type `Stored`; the others keep their contents.
  template <class Stored, class... Fields>
  void readUpTo(Fields&... fields) {
    size_t left = size() / sizeof(Stored);
    ((left > 0 ? (--left, void(fields = static_cast<Fields>(read<Stored>()))) : void()), ...);
  }

  template <class Stored, class Field, size_t N>
  void readUpTo(std::array<Field, N>& fields) {
    for (Field& field : std::span(fields).first(std::min(N, size() / sizeof(Stored))))
      field = static_cast<Field>(read<Stored>());
  }

  std::string_view bytes(size_t limit) const {
    return {reinterpret_cast<const char*>(bytes_.data()), std::min(size(), limit)};
  }
  std::string_view rawText(size_t limit = kMaxTextLength) const { return ascii::untilNul(bytes(limit)); }
  std::string text(size_t limit = kMaxTextLength) const { return readPrintableText(bytes(limit)); }

 private:
  template <class Stored>
  Stored read() {
    if constexpr (std::is_same_v<Stored, float>)
      return f32();
    else if constexpr (std::is_same_v<Stored, uint32_t>)
      return u32();
    else if constexpr (std::is_same_v<Stored, uint16_t>)
      return u16();
    else
      return u8();
  }

  std::span<const uint8_t> bytes_;
  ByteBuffer buffer_;
};

}  // namespace k7z
