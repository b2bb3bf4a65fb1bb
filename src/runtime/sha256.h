#pragma once

#include <array>

#include "runtime/byte_buffer.h"

namespace k7z {

// FIPS 180-4. It tells versions of a file apart where one made to collide with another must not pass for it.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256& update(ByteSpan bytes);
  // The digest of all that was given so far.
  Digest finish() const;

 private:
  void transform(const uint8_t* block);

  std::array<uint32_t, 8> state_ = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                    0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
  std::array<uint8_t, 64> block_{};
  uint64_t length_ = 0;
};

}  // namespace k7z
