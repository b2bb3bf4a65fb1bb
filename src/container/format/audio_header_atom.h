#pragma once

#include <cstdint>
#include <optional>

#include "runtime/byte_buffer.h"

namespace k7z {

// What the header of an audio block says about the clip's sound.
struct AudioHeaderAtom {
  // `payload` need only reach to the samples. The other three values are the clip's.
  static std::optional<AudioHeaderAtom> fromBuffer(ByteSpan payload, uint16_t headerVersion, int32_t firmwareBuild,
                                                   uint32_t channelCount);

  uint32_t sampleRate = 0;
  uint8_t sampleSize = 0;    // bits
  uint8_t channelBits = 0;   // one bit a channel
  uint32_t channelMask = 0;  // four bits a channel
};

}  // namespace k7z
