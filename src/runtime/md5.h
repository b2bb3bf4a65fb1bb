#pragma once

#include <array>

#include "runtime/byte_buffer.h"

namespace k7z {

// RFC 1321. It derives identifiers for clips that carry none; it protects nothing.
class Md5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  Md5& update(ByteSpan bytes);
  // The digest of all that was given so far.
  Digest finish() const;

 private:
  void transform();

  std::array<uint32_t, 4> state_ = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  std::array<uint8_t, 64> block_{};
  uint64_t length_ = 0;
};

}  // namespace k7z
