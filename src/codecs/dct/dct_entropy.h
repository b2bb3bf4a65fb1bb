// Entropy decoding of DCT segments: eight differential DC values, then pairs of a value and the zeros before it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/dct/dct_coefficients.h"

namespace k7z::dct {

// Any number of threads may share one. The stream must outlive it.
class DctEntropyDecoder {
 public:
  explicit DctEntropyDecoder(const DctStream& stream);

  // Fills the first `count` coefficients of each sub-block, in zigzag order, and reads no further. Damaged data decodes
  // to whatever its codes give.
  void decodeDctPlane(const DctSegment& segment, size_t count, SegmentValues& coefficients) const;

 private:
  // Most pairs are so short that one lookup yields all of them: value class, sign, run class and their extra bits.
  static constexpr unsigned kShortPairBits = 12;
  struct ShortPair {
    uint8_t length = 0;  // 0 if the pair has more bits than the lookup.
    uint8_t run = 0;
    int16_t value = 0;

    bool operator==(const ShortPair&) const = default;
  };

  const DctStream& stream_;
  std::array<ShortPair, size_t{1} << kShortPairBits> shortPairs_;
};

}  // namespace k7z::dct
