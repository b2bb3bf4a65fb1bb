// The bit reader of entropy decoders: most significant bit first, from a 64-bit window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/endian.h"

namespace k7z {

// The rare case of paddedWordAt, kept apart so that the rest is small enough to be inlined.
inline uint64_t lastPaddedWordAt(std::span<const uint8_t> bytes, size_t offset) {
  uint64_t word = 0;
  for (size_t i = offset; i < offset + 8; ++i) word = word << 8 | (i < bytes.size() ? bytes[i] : 0U);
  return word;
}

// Eight bytes, the first on top; zeros beyond the end.
inline uint64_t paddedWordAt(std::span<const uint8_t> bytes, size_t offset) {
  if (offset + 8 <= bytes.size()) [[likely]]
    return readBigEndian64(bytes.data() + offset);
  return lastPaddedWordAt(bytes, offset);
}

// Bits beyond the end of the data read as zeros, so a decoding loop needs no check of its own and compares position()
// with its limit afterwards. A hot loop should work on a local copy, which the compiler keeps in registers.
class MsbBitReader {
 public:
  // How many bits may be taken after construction or a refill().
  static constexpr unsigned kRefillBits = 56;

  explicit MsbBitReader(std::span<const uint8_t> data) : data_(data) { refill(); }

  void refill() {
    window_ |= paddedWordAt(data_, loaded_) >> available_;
    loaded_ += (63 - available_) / 8;
    available_ |= kRefillBits;
  }

  // The next bit is bit 63.
  uint64_t window() const { return window_; }

  // `count` is 1 to 32.
  uint32_t peek(unsigned count) const { return static_cast<uint32_t>(window_ >> (64 - count)); }

  void skip(unsigned count) {
    window_ <<= count;
    available_ -= count;
  }

  // Takes 0 to 32 bits, refilling first.
  uint32_t read(unsigned count) {
    refill();
    const auto bits = static_cast<uint32_t>(window_ >> 32 >> (32 - count));
    skip(count);
    return bits;
  }

  void alignToByte() { skip(available_ % 8); }

  // Bits taken so far.
  size_t position() const { return loaded_ * 8 - available_; }

 private:
  std::span<const uint8_t> data_;
  uint64_t window_ = 0;
  size_t loaded_ = 0;       // Bytes.
  unsigned available_ = 0;  // Bits of the window that are loaded and not yet taken.
};

}  // namespace k7z
