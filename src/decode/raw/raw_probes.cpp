/*
 * Answers questions about one atom from its bytes, without decoding the picture. The size probe
 * and the frame check read fixed offsets, after beginsCurrentFrame or a version byte has told the
 * layout. readRawFrameHeaderItems builds on the check and then walks the item block. The metadata
 * functions go further: a frame is parsed and sent through FrameVisitor, while a clip header of
 * version 5 or later has its tags decoded directly. Nothing is kept between calls, and results go
 * into the caller's objects.
 */
#include "decode/raw/raw_probes.h"

#include "container/format/clip_header_atom.h"
#include "container/format/k7z_format.h"
#include "container/frame/frame_visitor.h"
#include "decode/clip/as_shot_settings.h"
#include "decode/raw/raw_frame.h"
#include "metadata/clip_info.h"
#include "metadata/header/header_tags.h"
#include "metadata/metadata_store.h"

namespace k7z {
namespace {

// Offsets in a frame atom of version 5 or 6.
constexpr size_t kIdentifyingBytes = 16;
constexpr size_t kAlignmentAt = 14;
constexpr size_t kTimestampAt = 64;
constexpr size_t kFrameNumberAt = 72;
constexpr size_t kSizeAt = 84;
constexpr size_t kItemsLengthAt = kAtomHeadSize + kBlockLengthOffset;
constexpr size_t kItemsAt = kAtomHeadSize + kBlockOffset;

// Offsets in an older one.
constexpr size_t kLegacyVersionAt = 16;
constexpr size_t kVersion3BoxesAt = 20;
constexpr size_t kVersion4SizeAt = 24;

// Reads bytes 4 to 7 without a length check, so callers must first know that the atom has at least
// 8 bytes.
uint32_t typeOf(ByteSpan atom) { return readBigEndian32(&atom[4]); }

// The shift by 8 drops the last character of the type, so a frame type matches whatever its fourth
// character is. The atom must have at least 12 bytes.
bool beginsCurrentFrame(ByteSpan atom) {
  return typeOf(atom) >> 8 == atoms::kVideo.type >> 8 && (atom[8] == 5 || atom[8] == 6) &&
         readBigEndian16(&atom[10]) == kHeaderKindZ2;
}

ImageSize readSize(const uint8_t* bytes) { return {readBigEndian32(bytes), readBigEndian32(bytes + 4)}; }

// Only the code-stream's SIZ segment states it, as the size of the half-size planes.
std::optional<ImageSize> version3FrameSize(ByteSpan atom) {
  constexpr size_t kBoxHeadSize = 8;
  // After the box head come the SOC and SIZ markers, the segment length and the capabilities, two
  // bytes each, so the width starts 16 bytes into the box.
  constexpr size_t kPlaneSizeAt = kBoxHeadSize + 8;
  // A step is at least 8 bytes, so a box that states a length of 0 cannot hold the loop in place.
  // The search ends once fewer than 24 bytes are left, which is what reading both dimensions
  // takes.
  for (size_t box = kVersion3BoxesAt; fitsWithin(box, kPlaneSizeAt + 8, atom.size());
       box += std::max<size_t>(readBigEndian32(&atom[box]), kBoxHeadSize)) {
    if (typeOf(atom.subspan(box)) != fourCC("jp2c")) continue;
    const ImageSize planes = readSize(&atom[box + kPlaneSizeAt]);
    // Planes of 2048 by 1080 give a frame of 4096 by 2160.
    return ImageSize{2 * planes.width, 2 * planes.height};
  }
  return std::nullopt;
}

std::optional<ImageSize> statedFrameSize(ByteSpan atom) {
  // The fixed offsets below are read on the strength of this test alone. The furthest read ends at
  // byte 92, so the limit must not fall below 91.
  if (atom.size() <= kTooShortForAFrame) return std::nullopt;
  if (beginsCurrentFrame(atom)) return readSize(&atom[kSizeAt]);
  if (typeOf(atom) != atoms::kLegacyVideo.type) return std::nullopt;
  switch (atom[kLegacyVersionAt]) {
    case 3: return version3FrameSize(atom);
    case 4: return readSize(&atom[kVersion4SizeAt]);
    default: return std::nullopt;
  }
}

// The last item may reach beyond `end`, though not beyond the buffer.
ApiStatus walkHeaderItems(ByteBuffer in, size_t end, RawFrameHeaderItems& items) try {
  // An item's size counts its own 4-byte head, so a size of 12 leaves 8 bytes of value.
  constexpr size_t kItemHeadSize = 4;
  for (in.seek(kItemsAt); in.position() < end;) {
    const size_t size = in.readUInt16();
    // Only the low 11 bits are the id; the upper five are ignored.
    const unsigned id = in.readUInt16() & 0x7FF;
    const size_t valueSize = id == 210 ? 8 : id == 209 ? 1 : 0;
    // Refusing sizes below 4 also keeps the subtraction below from wrapping round, and makes each
    // turn of the loop move forward.
    if (size < kItemHeadSize + valueSize) return STATUS_DECODE_FAILED;
    const ByteSpan value = in.readSpan(size - kItemHeadSize);
    // If an id repeats, the last item 210 wins, while the values of item 209 are combined bit by
    // bit.
    if (id == 210) items.item210 = readBigEndian64(value.data());
    if (id == 209) items.item209 |= value[0];
  }
  return STATUS_OK;
} catch (const BufferUnderrun&) {
  return STATUS_UNSUITABLE;
}

}  // namespace

std::optional<ImageSize> probeRawFrameSize(ByteSpan atom) {
  const std::optional<ImageSize> size = statedFrameSize(atom);
  return size && isSupportedFrameSize(size->width, size->height) ? size : std::nullopt;
}

// The tests go from too little data, through a wrong layout, to a bad size word, so the status
// names the first obstacle. Only the head is needed here; whether the whole frame is present is
// for the caller to test.
ApiStatus checkRawFrameHeader(ByteSpan atom, uint32_t& size) {
  if (atom.empty()) return STATUS_INVALID_PARAMETER;
  if (atom.size() < kIdentifyingBytes) return STATUS_UNSUITABLE;
  if (!beginsCurrentFrame(atom) || atom[kAlignmentAt] != kAlignmentExponent) return STATUS_NOT_SUPPORTED;
  const uint32_t word = readBigEndian32(atom.data());
  // Set before the flag is judged, so a dropped frame still tells its size: the word 0x80001000
  // gives 0x1000 along with STATUS_INVALID_ARGUMENT.
  size = word & ~kDroppedFrameFlag;
  return (word & kDroppedFrameFlag) || size <= kAtomAlignment ? STATUS_INVALID_ARGUMENT : STATUS_OK;
}

ApiStatus readRawFrameHeaderItems(ByteSpan atom, std::optional<RawFrameHeaderItems>& items) {
  uint32_t size = 0;
  if (const ApiStatus status = checkRawFrameHeader(atom, size); status != STATUS_OK) return status;
  if (atom.size() < size) return STATUS_UNSUITABLE;

  // Filled before the block's length is judged, so the timestamp and frame number survive a
  // damaged item block.
  items = {.timestamp = readBigEndian64(&atom[kTimestampAt]), .frameNumber = readBigEndian64(&atom[kFrameNumberAt])};
  const size_t end = kItemsAt + readBigEndian16(&atom[kItemsLengthAt]);
  // An empty block counts as damage, as does one that reaches past the frame's stated size.
  if (end == kItemsAt || end > size) return STATUS_DECODE_FAILED;
  return walkHeaderItems(ByteBuffer::wrap(atom), end, *items);
}

ApiStatus decodeFrameHeaderMetadata(ByteSpan atom, ClipInfo& info, MetadataStore& store, ExternalSettings& external) {
  VideoFrame frame;
  if (const ApiStatus status = parseHeaderFromMemory(atom, frame); status != STATUS_OK) return status;
  const PayloadResult result =
      FrameVisitor(&info, &store, external.store).decodeFramePayload(frame, PayloadMode::Metadata);
  // Asked before the result is judged, so this call is made after a failed decode too. The answer
  // reaches the caller only on success; otherwise `changed` keeps its earlier value.
  const bool changed = external.store && takeExternalSettingsNotes(*external.store);
  if (result != PayloadResult::Ok) return STATUS_DECODE_FAILED;
  if (external.store) external.changed = changed;
  return STATUS_OK;
}

ApiStatus parseHeaderAtomMetadata(ByteSpan atom, MetadataStore& store, ExternalSettings& external) {
  ClipInfo info;
  const bool isHeader = atom.size() >= kAtomHeadSize && typeOf(atom) == atoms::kHeader.type;
  const auto header = isHeader ? ClipHeaderAtom::fromBuffer(atom.subspan(kAtomHeadSize)) : std::nullopt;
  // Whatever is not a readable clip header of version 5 or later takes the frame route, whose
  // parser then accepts or refuses it.
  if (!header || header->version() < kVersion5) return decodeFrameHeaderMetadata(atom, info, store, external);

  external.changed = false;
  info.headerVersion = header->version();
  // The tag block's offset counts from the end of the atom's head, not from its start.
  const ByteSpan items = atom.subspan(kAtomHeadSize + header->tagBlockOffset);
  return decodeHeaderTags(info, store, external.store, items, header->version()) ? STATUS_OK : STATUS_DECODE_FAILED;
}

ApiStatus readRawFrameSettings(ByteSpan atom, ClipProcessingRecord& record) {
  ClipInfo info;
  MetadataStore store;
  // Its store is null, so the external pairs are not collected. The record is written only on
  // success.
  ExternalSettings unwanted;
  const ApiStatus status = decodeFrameHeaderMetadata(atom, info, store, unwanted);
  if (status == STATUS_OK) record = loadDefaultProcessingRecord(info, store);
  return status;
}

}  // namespace k7z
