#pragma once

#include <array>
#include <cstdint>

#include "runtime/byte_buffer.h"

namespace k7z {

// Whether frames of this codec version are beyond this library.
bool isUnsupportedCodecVersion(uint8_t codecVersion);

// The 56 bytes that begin every payload from version 5 on.
struct CommonPrefix {
  // Throws BufferUnderrun.
  static CommonPrefix read(ByteBuffer& in);

  // Whether these bytes are such a prefix at all. The codec version is a separate question.
  bool isWellFormed() const;

  uint8_t versionMajor = 0;
  uint8_t versionMinor = 0;
  uint16_t headerKind = 0;
  uint8_t cameraModel = 0;
  uint8_t recordByte = 0;
  uint8_t alignmentExponent = 0;
  uint8_t codecVersion = 0;
  std::array<uint8_t, 16> clipId{};
  std::array<uint8_t, 16> fileId{};
};

// Whether an atom's payload begins with a well-formed prefix.
bool hasCommonPrefix(ByteSpan payload);

}  // namespace k7z
