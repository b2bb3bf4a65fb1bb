// Checked reading of the fields of a JPEG XS code-stream (ISO 21122-1). Bulk data is left to entropy_kernels.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/stream_error.h"
#include "runtime/byte_buffer.h"

namespace k7z::jpegxs {

// Takes bits from the top of each byte first. Reading past the end throws.
class BitReader {
 public:
  explicit BitReader(ByteSpan bytes = {}) : bytes_(bytes) {}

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
  ByteSpan rest() const { return bytes_.subspan((position_ + 7) / 8); }

  // Takes whole bytes from the next byte boundary.
  ByteSpan bytes(size_t count) {
    const ByteSpan all = rest();
    require(count <= all.size(), "length runs past the end");
    position_ = (bytes_.size() - all.size() + count) * 8;
    return all.first(count);
  }

 private:
  ByteSpan bytes_;
  size_t position_ = 0;  // Bits.
};

}  // namespace k7z::jpegxs
