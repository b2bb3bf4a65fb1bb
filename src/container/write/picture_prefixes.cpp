// Only the few fields that an index needs are read here. A frame that CompactHeader::parse would refuse for some other
// flaw is still worth storing.
#include "container/write/picture_prefixes.h"

#include "container/format/k7z_format.h"
#include "container/frame/compact_header.h"

namespace k7z {
namespace {

constexpr uint8_t kAnyCodecFormat = CompactHeader::kAnyCodecFormat;
constexpr size_t kTileHeadSize = 8;
// A component's record, without and with the check words of its chunks.
constexpr size_t kPlainRecordSize = 40;
constexpr size_t kCheckedRecordSize = 64;

// The bytes before the tile records.
struct FixedPart {
  explicit FixedPart(ByteBuffer& in) : format(in.readUInt8()), layout(in.readUInt8()), coding(in.readUInt8()) {
    in.skip(21);
    if (format == kAnyCodecFormat) codecKind = in.readSpan(8)[0];
  }

  size_t componentCount() const { return format == 2 && (layout & 0x0F) == 1 ? 4 : layout & 0x0F; }
  size_t tileCount() const { return coding & 0x0F; }
  size_t componentRecordSize() const {
    return format == 4 || (format >= 5 && (layout & 0x40)) ? kCheckedRecordSize : kPlainRecordSize;
  }

  uint8_t format;
  uint8_t layout;
  uint8_t coding;
  uint8_t codecKind = CODEC_J2K_TILED;
};

bool isJpeg2000Picture(const FixedPart& head) {
  const uint8_t layoutBits = head.layout & (head.format < 5 ? 0xF0 : 0x30);
  const bool knownFormat = head.format == kAnyCodecFormat || (head.format <= 9 && layoutBits == 0x10);
  return knownFormat && head.codecKind == CODEC_J2K_TILED && head.componentCount() == 4 &&
         head.tileCount() <= CompactHeader::kMaxTiles && CompactHeader::isValidCodingByte(head.format, head.coding);
}

// A small picture does without the last component of the first tile; a monochrome one needs only the first.
std::optional<PicturePrefixes> jpeg2000Prefixes(ByteBuffer& in, bool monochrome) {
  const FixedPart head(in);
  if (!isJpeg2000Picture(head)) return std::nullopt;
  // Stored indexes allow for check words from format 4 on, even in a frame without them. That only asks for more.
  const size_t tileRecordsSize =
      head.tileCount() * (kTileHeadSize + 4 * (head.format >= 4 ? kCheckedRecordSize : kPlainRecordSize));
  const size_t quantisationSize = 4 * 2 * CompactHeader::kQuantisationValuesPerComponent;
  const uint64_t dataStart = roundUp(in.position() + tileRecordsSize + quantisationSize, kBlockAlignment);
  in.skip(kTileHeadSize + (monochrome ? 1 : 3) * head.componentRecordSize());
  return PicturePrefixes{dataStart + in.readUInt32()};
}

std::optional<PicturePrefixes> waveletPrefixes(ByteBuffer& in) {
  constexpr uint64_t kDataStart = 160;
  constexpr uint8_t kOneTileWithoutDifferences = 0x81;
  const FixedPart head(in);
  if (head.codecKind != CODEC_WAVELET || head.componentCount() != 1 ||
      (head.coding & 0xAF) != kOneTileWithoutDifferences)
    return std::nullopt;

  in.skip(kTileHeadSize + 16);
  PicturePrefixes prefixes;
  uint64_t end = kDataStart;
  for (uint64_t& prefix : prefixes) prefix = end += in.readUInt32();
  return prefixes;
}

}  // namespace

std::optional<PicturePrefixes> findPicturePrefixes(ByteSpan picture, uint32_t codecKind, bool monochrome) try {
  ByteBuffer in = ByteBuffer::wrap(picture);
  switch (codecKind) {
    case CODEC_J2K_TILED: return jpeg2000Prefixes(in, monochrome);
    case CODEC_WAVELET: return waveletPrefixes(in);
    case CODEC_DCT16: return PicturePrefixes{};
    default: return std::nullopt;
  }
} catch (const BufferUnderrun&) {
  return std::nullopt;
}

}  // namespace k7z
