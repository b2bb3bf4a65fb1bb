// From version 5 on a frame's picture is a compact header and up to three tiles, vertical strips of up to four
// separately coded components each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/codec_kind.h"

namespace k7z {

struct VideoFrame;

struct ComponentRecord {
  static constexpr size_t kMaxChunks = 6;
  static constexpr uint32_t kNoChecksum = 0xFFFFFFFF;

  uint64_t offset = 0;  // in the frame data; not yet checked against its size
  uint32_t length = 0;
  std::array<uint32_t, kMaxChunks> chunkLengths{};  // one for each resolution, lowest first
  std::array<uint32_t, kMaxChunks> chunkChecksums{};
};

// In mosaic samples. The width includes the side margins.
struct TileRecord {
  static constexpr size_t kMaxComponents = 4;

  std::span<const ComponentRecord> components() const { return {componentRecords.data(), componentCount}; }

  uint32_t x = 0;
  uint32_t width = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;
  uint32_t left = 0;
  uint32_t right = 0;
  size_t componentCount = 0;  // alike in all tiles
  std::array<ComponentRecord, kMaxComponents> componentRecords{};
};

struct CompactHeader {
  static constexpr size_t kMaxTiles = 3;
  static constexpr size_t kMaxSize = 1024;
  static constexpr size_t kQuantisationValuesPerComponent = 22;

  // Formats 1 to 8 are generations of the JPEG 2000 header; this one names its codec.
  static constexpr uint8_t kAnyCodecFormat = 32;

  // Whether byte 2 of a header is one that its format allows, whatever its tile count.
  static bool isValidCodingByte(uint8_t format, uint8_t byte);
  // Nothing if the header breaks a rule of its format or is cut short.
  static std::optional<CompactHeader> parse(const VideoFrame& frame);

  std::span<const TileRecord> tiles() const { return {tileRecords.data(), tileCount}; }
  size_t componentCount() const { return tileRecords[0].componentCount; }

  CodecKind codecKind = CODEC_J2K_TILED;
  bool extended = false;  // 16-bit samples, and checksums
  uint8_t guardBits = 1;  // for the wavelet codec, its scale mode
  uint8_t levels = 0;
  uint16_t blackLevel = 0;
  // Early formats do not have these two.
  std::optional<uint8_t> codecVariant;  // the inter-plane mode
  std::optional<uint8_t> flipFlags;     // bit 0 vertical, bit 1 horizontal

  size_t tileCount = 0;
  std::array<TileRecord, kMaxTiles> tileRecords{};
  std::span<const uint8_t> quantisation;  // as stored: 16-bit values with their bytes the wrong way round for the codec
};

}  // namespace k7z
