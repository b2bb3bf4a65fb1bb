#include "container/format/clip_header_atom.h"

#include <algorithm>

#include "codecs/codec_kind.h"
#include "container/format/common_prefix.h"
#include "container/format/k7z_format.h"
#include "metadata/camera_tables.h"
#include "metadata/clip_info.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

constexpr size_t kMaxFileNameLength = 255;
// More than 255 descriptors of each kind and the longest tag block take. A damaged size word may claim the whole file.
constexpr uint64_t kMaxUsefulPayloadSize = 128 * 1024;

std::string fileNameIn(ByteSpan bytes) { return ByteBuffer::wrap(bytes).readString(kMaxFileNameLength + 1); }

bool parseLegacyHeader(ByteBuffer& in, ClipHeaderAtom& header) {
  header.versionMajor = in.readUInt8();
  header.versionMinor = in.readUInt8();
  header.headerKind = in.readUInt16();
  if (header.version() != kVersion205 && header.versionMajor != 3 && header.versionMajor != 4) return false;

  const uint32_t headerWord = in.readUInt32();
  if (header.version() != kVersion205) header.headerWord = headerWord;
  in.skip(4);
  in.readBytes(header.clipId);
  in.readBytes(header.fileId);
  header.width = in.readUInt32();
  header.height = in.readUInt32();
  header.frameRateNumerator = in.readUInt32();
  header.frameRateDenominator = in.readUInt16();
  header.audioChannelCount = in.readUInt8();
  header.fileName = fileNameIn(in.readSpan(kMaxFileNameLength));
  in.skip(2);
  return true;
}

void readVideoDescriptors(ByteBuffer& in, ClipHeaderAtom& header) {
  in.skip(8);
  header.width = in.readUInt32();
  header.height = in.readUInt32();
  header.videoFlags = in.readUInt8();
  in.skip(1);
  header.frameRateDenominator = in.readUInt16();
  header.frameRateNumerator = in.readUInt32();
  header.pixelMapPresent = (header.videoFlags & kVideoHasPixelMap) && getFeatureFlag(FLAG_PIXEL_CORRECTION_MODE) != 1;

  for (uint32_t stream = 1; stream < header.videoStreamCount; ++stream)
    if (in.readSpan(kVideoDescriptorSize)[16] & kVideoPrimaryStream) header.streamOrder = stream;
}

bool readAudioDescriptors(ByteBuffer& in, size_t count, ClipHeaderAtom& header) {
  if (count == 0) return true;
  const ByteSpan first = in.readSpan(count * kAudioDescriptorSize);
  const uint8_t flags = first[17];
  header.channelMask = readBigEndian32(&first[8]);
  header.audioFlagHigh = flags & 0x80;
  header.audioFlagLow = flags & 0x40;
  return (flags & 0x3F) == 0x20;
}

void readTrackDescriptors(ByteBuffer& in, size_t count, ClipHeaderAtom& header) {
  header.trackCount = static_cast<uint8_t>(std::min(count, kMaxExtraTracks));
  for (size_t track = 0; track < header.trackCount; ++track) {
    in.skip(8);
    header.trackTypes[track] = in.readUInt32();
    header.trackCodes[track] = in.readUInt32();
  }
  in.skip((count - header.trackCount) * kTrackDescriptorSize);
}

void applyFirmwareBuild(int32_t build, ClipHeaderAtom& header) {
  header.firmwareBuild = build;
  // The firmware of these versions marks the wrong stream as the primary one each time it states a build, whatever
  // the build; a second statement marks the right one again.
  if (header.version() < kVersion509 && header.videoStreamCount == 2) header.streamOrder ^= 1;
}

// Only the items that opening a file needs. All of them are decoded later, from the first frame.
void applyHeaderItem(int id, ByteSpan value, ClipHeaderAtom& header) {
  if (id == 81 && value.size() == 1 && header.cameraPositionLetter == 0) {
    header.cameraPositionLetter = static_cast<char>(value[0]);
  } else if (id == 82 && value.size() >= 2) {
    header.idBytes = {value[0], value[1]};
  } else if (id == 86) {
    header.fileName = fileNameIn(value);
  } else if (id == 101 && value.size() == 4) {
    applyFirmwareBuild(static_cast<int32_t>(readBigEndian32(value.data())), header);
  } else if (id == 218 && value.size() == 1 && header.videoStreamCount == 1) {
    header.stereoCode = value[0];
    header.cameraPositionLetter = cameraPositionLetter(header.cameraPositionLetter, header.stereoCode);
  } else if (id == 1110 && value.size() >= 18 && value[1] == 1) {
    header.headerFlagByte = value[7];
  }
}

void readTagBlock(ByteBuffer& in, ClipHeaderAtom& header) {
  const size_t statedLength = in.readUInt16();
  header.tagBlockOffset = in.position();
  header.frameHeaderReadSize =
      static_cast<uint16_t>(roundUp(std::max(statedLength, in.remaining()), kAtomAlignment) + kFixedHeadSize);
  for (TagCursor items{AtomSource(in.rest())}; items.next();)
    if (const std::optional<ByteBuffer> value = items.readPayload())
      applyHeaderItem(items.currentTag() & 0xFFF, value->bytes(), header);
}

bool parseHeader(ByteBuffer& in, ClipHeaderAtom& header) {
  const CommonPrefix prefix = CommonPrefix::read(in);
  if (!prefix.isWellFormed() || isUnsupportedCodecVersion(prefix.codecVersion)) return false;
  header.versionMajor = prefix.versionMajor;
  header.versionMinor = prefix.versionMinor;
  header.headerKind = prefix.cameraModel;
  header.recordMode = 1 - (prefix.recordByte & 1);
  header.alignmentExponent = prefix.alignmentExponent;
  header.clipId = prefix.clipId;
  header.fileId = prefix.fileId;

  header.videoStreamCount = in.readUInt8();
  const size_t audioStreamCount = in.readUInt8();
  const size_t trackCount = in.readUInt8();
  in.skip(1);
  if (header.videoStreamCount == 0) return false;

  readVideoDescriptors(in, header);
  if (!readAudioDescriptors(in, audioStreamCount, header)) return false;
  readTrackDescriptors(in, trackCount, header);
  readTagBlock(in, header);

  header.channelMask = repairChannelMask(header.channelMask, header.firmwareBuild);
  header.audioChannelCount = static_cast<uint8_t>(countNonZeroNibbles(header.channelMask));
  return true;
}

}  // namespace

std::optional<ClipHeaderAtom> ClipHeaderAtom::read(AtomCursor& cursor) {
  if (!cursor.next() || !(cursor.isAtom(atoms::kLegacyHeader) || cursor.isAtomAtLeast(atoms::kHeader)))
    return std::nullopt;
  const std::optional<ByteBuffer> payload =
      cursor.source().bytesAt(cursor.payloadPosition(), std::min(cursor.payloadSize(), kMaxUsefulPayloadSize));
  if (!payload) return std::nullopt;
  std::optional<ClipHeaderAtom> header = fromBuffer(payload->bytes());
  if (header) header->atomSize = cursor.itemSize();
  return header;
}

std::optional<ClipHeaderAtom> ClipHeaderAtom::fromBuffer(ByteSpan payload) try {
  ClipHeaderAtom header;
  header.atomSize = payload.size() + kAtomHeadSize;
  ByteBuffer in = ByteBuffer::wrap(payload);
  const bool legacy = payload.size() >= 4 && readBigEndian16(&payload[2]) == kHeaderKindZ1;
  if (!(legacy ? parseLegacyHeader(in, header) : parseHeader(in, header))) return std::nullopt;
  if (header.frameRateDenominator == 0) header.frameRateDenominator = 1;
  return header;
} catch (const BufferUnderrun&) {
  return std::nullopt;
}

bool ClipHeaderAtom::hasStreamB() const { return videoStreamCount == 2 && (videoFlags & kVideoExposureBits) == 3; }

int32_t ClipHeaderAtom::exposureMode() const {
  if (hasStreamB()) return version() >= kVersion601 && getFeatureFlag(FLAG_EXT_HIGHLIGHTS_OFF) != 1 ? 3 : 2;
  return (videoFlags & kVideoExposureBits) == 2 ? 1 : 0;
}

uint32_t codecKindForHeader(uint16_t version, uint8_t videoFlags) {
  if (version < kVersion6) return CODEC_J2K_TILED;
  if (version == kVersion6 && !(videoFlags & 0x80)) return CODEC_WAVELET;
  switch (videoFlags & kVideoCodecBits) {
    case 0x80: return CODEC_WAVELET;
    case 0xA0: return CODEC_DCT16;
    case 0x20: return CODEC_KIND_4;
    default: return CODEC_J2K_TILED;
  }
}

int countNonZeroNibbles(uint32_t mask) {
  int count = 0;
  for (; mask != 0; mask >>= 4) count += (mask & 0xF) != 0;
  return count;
}

uint32_t repairChannelMask(uint32_t mask, int32_t firmwareBuild) {
  if (!needsChannelMaskRepair(firmwareBuild) || countNonZeroNibbles(mask) % 2 == 0) return mask;
  uint32_t group = 0xF;
  while (mask & group) group <<= 4;
  return mask | group;
}

}  // namespace k7z
