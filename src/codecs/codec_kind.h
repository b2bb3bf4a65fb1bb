#pragma once

#include <cstdint>
#include <span>

namespace k7z {

// The codec of a frame part. Kind 4 occurs in files but has no back-end.
enum CodecKind : int32_t {
  CODEC_INVALID = -1,
  CODEC_J2K_CODESTREAM = 0,  // A bare JPEG 2000 code-stream, without a tile table.
  CODEC_J2K_TILED = 1,
  CODEC_WAVELET = 2,
  CODEC_DCT16 = 3,
  CODEC_KIND_4 = 4,
  CODEC_JPEG_XS = 5,
};

// Reads the kind from a part's first bytes.
constexpr CodecKind codecKindOfPart(std::span<const uint8_t> part) {
  if (part.size() < 4) return CODEC_INVALID;
  if (part[0] == 0xFF && part[1] == 0x4F) return CODEC_J2K_CODESTREAM;
  const int nibble = part[1] & 0x0F;
  if (nibble == 0) return CODEC_J2K_TILED;
  return nibble >= CODEC_WAVELET && nibble <= CODEC_JPEG_XS ? static_cast<CodecKind>(nibble) : CODEC_INVALID;
}

}  // namespace k7z
