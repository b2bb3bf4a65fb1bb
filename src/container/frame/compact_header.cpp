/*
 * Parses the compact header at the start of a frame's data into tiles and components, and refuses
 * combinations that its format does not allow. CompactHeader::parse reads strictly in file order:
 * the fixed part, the tile records, the quantisation values and the padding. The fixed part comes
 * first because the codec, component count and extended flag it yields decide how the records are
 * read. Component offsets become positions in the frame data only at the end, when the header's
 * full size is known.
 */
#include "container/frame/compact_header.h"

#include "container/format/k7z_format.h"
#include "container/frame/video_frame.h"

namespace k7z {
namespace {

constexpr uint8_t kAnyCodecFormat = CompactHeader::kAnyCodecFormat;
constexpr uint8_t kHorizontalFlip = 2;

// Two bits that choose 0, 1 or 2: neither means 1. Nothing if both are set.
std::optional<uint8_t> threeWayChoice(uint8_t byte, uint8_t bitForZero, uint8_t bitForTwo) {
  if ((byte & bitForZero) && (byte & bitForTwo)) return std::nullopt;
  // A mask of 0 never matches, so a caller can rule out the answer 0 that way.
  return byte & bitForZero ? 0 : byte & bitForTwo ? 2 : 1;
}

// Byte 2, apart from the tile count.
bool readCodingByte(uint8_t format, uint8_t byte, CompactHeader& header) {
  if ((format == 5 && byte > 63) || (format >= 6 && format < kAnyCodecFormat && (byte & 0x80))) return false;
  if (format >= 2) {
    // Bit 6 means no guard bits only from format 6 on. There 0x12 gives 2 guard bits, 0x42 gives
    // 0, and 0x52 is refused for setting both.
    const std::optional<uint8_t> guardBits = threeWayChoice(byte, format >= 6 ? 0x40 : 0, 0x10);
    if (!guardBits) return false;
    header.guardBits = *guardBits;
  }
  if (format >= 4) header.codecVariant = threeWayChoice(byte, 0x80, 0x20);
  // Tests that a variant is present, not its value, so variant 0 passes.
  return format < 4 || header.codecVariant;
}

// Everything before the tile records. Answers the components of a tile, or 0 to refuse.
size_t readFixedPart(ByteBuffer& in, CompactHeader& header) {
  const ByteSpan bytes = in.readSpan(24);
  const uint8_t format = bytes[0];
  if (format == kAnyCodecFormat) {
    // This format has 8 more bytes before its tile records, and the first names the codec. The
    // other formats keep the default, tiled JPEG 2000.
    const uint8_t kind = in.readSpan(8)[0];
    if (kind < CODEC_J2K_TILED || kind > CODEC_KIND_4) return 0;
    header.codecKind = static_cast<CodecKind>(kind);
  } else if (format < 1 || format > 8 || (format >= 5 && (bytes[1] & 0x80))) {
    return 0;
  }

  header.extended = format == 4 || (format >= 5 && (bytes[1] & 0x40));
  header.tileCount = bytes[2] & 0x0F;
  header.levels = bytes[3] >> 4;
  if (format >= 8) header.flipFlags = bytes[3] & 0x0F;
  header.blackLevel = readBigEndian16(&bytes[6]);
  // An empty optional compares below every value, so formats without flip flags pass.
  if (!readCodingByte(format, bytes[2], header) || header.flipFlags > 3) return 0;

  const size_t componentCount = bytes[1] & 0x0F;
  return format == 2 && componentCount == 1 ? 4 : componentCount;
}

bool readComponentRecord(ByteBuffer& in, bool version50, bool extended, ComponentRecord& component) {
  // Version 5.0 was written in the camera's own byte order, but for the offset.
  const auto readWord = [&] { return version50 ? byteSwap(in.readUInt32()) : in.readUInt32(); };
  component.offset = in.readUInt32();
  component.length = readWord();
  in.skip(8);
  for (uint32_t& length : component.chunkLengths) length = readWord();
  // Without checksums nothing is read here, so a record takes 40 bytes, and with them 64.
  for (uint32_t& checksum : component.chunkChecksums)
    checksum = extended && !version50 ? in.readUInt32() : ComponentRecord::kNoChecksum;
  return version50 || component.length >= 3;
}

// Cameras stated these tile geometries wrongly.
void patchTileGeometry(const VideoFrame& frame, size_t tileCount, TileRecord& tile) {
  struct Patch {
    uint32_t frameWidth, frameHeight, tileCount, width, x, right, trueX, trueRight;
  };
  constexpr Patch kPatches[] = {
      {3072, 1620, 2, 2104, 990, 14, 986, 10},
      {3072, 1620, 2, 1008, 0, 10, 0, 14},
      {3296, 2700, 3, 168, 3186, 52, 3186, 48},
  };
  // The tile's own width, x and right margin must match along with the frame, so a tile that
  // already states x 986 is left alone.
  for (const Patch& patch : kPatches)
    if (frame.width == patch.frameWidth && frame.height == patch.frameHeight && tileCount == patch.tileCount &&
        tile.width == patch.width && tile.x == patch.x && tile.right == patch.right) {
      tile.x = patch.trueX;
      tile.right = patch.trueRight;
    }
}

bool readTileRecord(ByteBuffer& in, const VideoFrame& frame, const CompactHeader& header, TileRecord& tile) {
  const bool dct = header.codecKind == CODEC_DCT16;
  const uint32_t scale = dct ? 2 : 1;  // DCT frames count in plane samples.
  // The fields are listed in file order. A DCT tile stored at x 500 becomes 1000 in mosaic
  // samples.
  for (uint32_t* field : {&tile.x, &tile.width}) *field = scale * in.readUInt16();
  for (uint32_t* field : {&tile.top, &tile.bottom, &tile.left, &tile.right}) *field = scale * in.readUInt8();
  if (!dct) patchTileGeometry(frame, header.tileCount, tile);

  for (ComponentRecord& component : std::span(tile.componentRecords).first(tile.componentCount))
    if (!readComponentRecord(in, frame.version() == kVersion5, header.extended, component)) return false;
  return true;
}

bool tilesFitTogether(const CompactHeader& header) {
  // Needs at least one tile, because front and back are undefined on an empty span; parse has
  // checked the count. A single tile is compared with itself and may be flipped.
  const std::span<const TileRecord> tiles = header.tiles();
  // Mirroring exchanges the two tiles.
  if ((header.flipFlags.value_or(0) & kHorizontalFlip) &&
      (tiles.size() > 2 || tiles.front().width != tiles.back().width))
    return false;
  // Compares each pair once: tiles must start at different columns and share their top and bottom
  // margins.
  for (size_t i = 0; i < tiles.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (tiles[i].x == tiles[j].x || tiles[i].top != tiles[j].top || tiles[i].bottom != tiles[j].bottom) return false;
  return true;
}

}  // namespace

bool CompactHeader::isValidCodingByte(uint8_t format, uint8_t byte) {
  CompactHeader header;
  return readCodingByte(format, byte, header);
}

std::optional<CompactHeader> CompactHeader::parse(const VideoFrame& frame) try {
  ByteBuffer in = ByteBuffer::wrap(frame.data.loaded);
  CompactHeader header;
  const size_t componentCount = readFixedPart(in, header);
  if (componentCount < 1 || componentCount > TileRecord::kMaxComponents || header.tileCount < 1 ||
      header.tileCount > kMaxTiles)
    return std::nullopt;

  for (TileRecord& tile : std::span(header.tileRecords).first(header.tileCount)) {
    // Must be set before the record is read, since it says how many components follow. The check
    // above keeps it within the array.
    tile.componentCount = componentCount;
    if (!readTileRecord(in, frame, header, tile)) return std::nullopt;
  }
  if (!tilesFitTogether(header)) return std::nullopt;
  // Four components have 88 values, or 176 bytes. The span owns nothing, so the bytes behind it
  // must outlive the header.
  header.quantisation = in.readSpan(2 * kQuantisationValuesPerComponent * componentCount);
  // Moves on to the next multiple of 32: from 150 to 160.
  in.skip(roundUp(in.position(), kBlockAlignment) - in.position());

  // Stored offsets count from the end of the padded header. Unused records are shifted as well,
  // but tiles() and components() leave them out.
  for (TileRecord& tile : header.tileRecords)
    for (ComponentRecord& component : tile.componentRecords) component.offset += in.position();
  return header;
} catch (const BufferUnderrun&) {
  return std::nullopt;
}

}  // namespace k7z
