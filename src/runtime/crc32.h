#pragma once

#include "runtime/byte_buffer.h"

namespace k7z {

// CRC-32 over the reflected polynomial 0xEDB88320 without the usual final inversion, as K7Z files store it.
class Crc32 {
 public:
  Crc32& update(ByteSpan bytes);
  uint32_t value() const { return register_; }

 private:
  uint32_t register_ = 0xFFFFFFFF;
};

inline uint32_t crc32(ByteSpan bytes) { return Crc32().update(bytes).value(); }

}  // namespace k7z
