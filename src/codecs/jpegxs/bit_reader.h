// Checked reading of the fields of a JPEG XS code-stream (ISO 21122-1). Bulk data is left to entropy_kernels.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace k7z::jpegxs {

using Bytes = std::span<const uint8_t>;

// The stream is damaged, or uses something that no mosaic profile allows.
struct StreamError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void require(bool condition, const char* complaint) {
  if (!condition) [[unlikely]]
    throw StreamError(complaint);
}

// Takes bits from the top of each byte first. Reading past the end throws.
class BitReader {
 public:
  explicit BitReader(Bytes bytes = {}) : bytes_(bytes) {}

  // count is at most 32.
  uint32_t bits(int count) {
    const size_t end = position_ + static_cast<size_t>(count);
    require(end <= bytes_.size() * 8, "field runs past the end");
    uint64_t window = 0;
    for (size_t i = position_ / 8; i * 8 < end; ++i) window = window << 8 | bytes_[i];
    position_ = end;
    return static_cast<uint32_t>(window >> (-end & 7) & ((uint64_t{1} << count) - 1));
  }

  // count is at most 31.
  int field(int count) { return static_cast<int>(bits(count)); }
  bool flag() { return bits(1) != 0; }

  // What follows the next byte boundary.
  Bytes rest() const { return bytes_.subspan((position_ + 7) / 8); }

  // Takes whole bytes from the next byte boundary.
  Bytes bytes(size_t count) {
    const Bytes all = rest();
    require(count <= all.size(), "length runs past the end");
    position_ = (bytes_.size() - all.size() + count) * 8;
    return all.first(count);
  }

 private:
  Bytes bytes_;
  size_t position_ = 0;  // bits
};

}  // namespace k7z::jpegxs
