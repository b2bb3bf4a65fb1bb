/*
 * Writes a segment as a header atom, then frames and sound with a padding atom after each, then
 * four index tables and a trailer that says where the tables are. Both kinds of content go through
 * one append, which first checks for room and afterwards notes offset and size in a list. The
 * tables are made from these lists when the segment is finalized. Frame number and sample clock
 * are kept in the shared progress, so they run on into the next segment.
 */
#include "container/write/legacy_segment_writer.h"

#include <algorithm>

#include "container/format/clip_header_atom.h"
#include "container/format/field_writer.h"
#include "container/format/k7z_format.h"
#include "runtime/paths.h"

namespace k7z {
namespace {

// 8 KiB short of 2 GiB, so that offsets fit the 32-bit entries of the tables.
constexpr uint64_t kSizeLimit = 0x7FFFE000;
constexpr size_t kFrameHeadSize = 24;  // as far as the writer stamps
constexpr size_t kFrameVersionOffset = 16;
constexpr size_t kMaxFileNameLength = 254;

// The size shares a 32-bit field with the dropped-frame flag, so it must stay within the mask. A
// shorter atom would have no whole head to copy.
bool isFrameSized(ByteSpan atom) { return atom.size() >= kFrameHeadSize && atom.size() <= kLegacySizeMask; }

// Of the ZPAD atom that starts at `position`. Even at a boundary there is one.
uint64_t paddingAtomSize(uint64_t position) {
  // Rounding starts from the end of the padding's own head, so there is room for that head even
  // just before a boundary.
  return roundUp(position + kAtomHeadSize, kLegacyAtomAlignment) - position;
}

}  // namespace

// The header is made from a few fixed fields of the frame, which any frame of its size has.
CreateResult LegacySegmentWriter::prepare(const FrameAtoms& model) {
  // This header has no place for a second stream or a replaced calibration, so both are refused
  // before a file is made.
  const bool refused = model.second || format_.colorScienceSet || !isFrameSized(model.first.bytes);
  return refused ? CREATE_BAD_PARAMETERS : CREATE_OK;
}

CreateResult LegacySegmentWriter::create(const FrameAtoms& model) {
  if (const CreateResult result = prepare(model); result != CREATE_OK) return result;

  std::array<uint8_t, kAtomHeadSize + atoms::kLegacyHeader.size> header{};
  FieldWriter out(header);
  out.u32(header.size()).u32(atoms::kLegacyHeader.type);
  // The version is copied as it stands in the frame, not taken from the format.
  out.bytes(model.first.bytes.subspan(kFrameVersionOffset, 2)).u16(kHeaderKindZ1).u32(format_.headerWord);
  out.u16(0).u16(identity_.number).bytes(identity_.clipId).bytes(identity_.fileId);
  out.u32(format_.width).u32(format_.height).u32(format_.frameRate.numerator).u16(format_.frameRate.denominator);
  // The mask has four bits a channel: 0x11 counts as 2 channels.
  out.u8(static_cast<uint64_t>(countNonZeroNibbles(format_.audio.channelMask)));
  // A longer name is cut. What follows the name in the zeroed array stays 0.
  std::ranges::copy(safeFileName(identity_.path).substr(0, kMaxFileNameLength), out.rest().begin());

  if (const CreateResult result = file_.create(identity_.path); result != CREATE_OK) return result;
  if (file_.append({header})) return CREATE_OK;
  file_.discard();  // as a segment of a later version does
  return CREATE_WRITE_FAILED;
}

WriteResult LegacySegmentWriter::writeVideoFrame(const FrameAtoms& frame) {
  const ByteSpan atom = frame.first.bytes;
  if (frame.second) return WRITE_STREAM_MISMATCH;
  if (!isFrameSized(atom)) return WRITE_BAD_INPUT;

  // The head is stamped in a copy, as the caller's atom must not change. Bytes 16 and 17, the
  // version, are kept from the frame.
  std::array<uint8_t, kFrameHeadSize> head;
  std::ranges::copy(atom.first(head.size()), head.begin());
  FieldWriter out(head);
  out.u32(atom.size() | (frame.first.dropped ? kDroppedFrameFlag : 0)).u32(atoms::kLegacyVideo.type);
  out.u32(progress_.sampleClock).u32(progress_.nextVideoFrame).keep(2).u16(0);
  // The upper half of the clock. Before version 4, bytes 20 to 23 stay as they came.
  if (format_.version >= kVersion4) out.u32(progress_.sampleClock >> 32);

  const WriteResult result = appendContent(head, atom.subspan(head.size()), video_);
  if (result != WRITE_OK) return result;
  // Moved on only after the append, so a frame that finds the segment full goes into the next one
  // with the same number and clock.
  progress_.sampleClock += format_.audio.samplesPerFrame;
  ++progress_.nextVideoFrame;
  return WRITE_OK;
}

WriteResult LegacySegmentWriter::appendAudioBlock(MutableByteSpan head, ByteSpan samples) {
  const uint64_t size = head.size() + samples.size();
  const uint64_t words = samples.size() / kAudioWordSize;
  if (size > kLegacySizeMask) return WRITE_BAD_INPUT;

  FieldWriter out(head);
  out.u32(size).u32(atoms::kLegacyAudio.type);
  out.u32(progress_.sampleClock).keep(4).u32(words).u32(progress_.nextAudioBlock).keep(6).u8(0).keep(1);
  if (format_.version >= kVersion4) out.u32(progress_.sampleClock >> 32);

  const WriteResult result = appendContent(head, samples, audio_);
  const auto channels = static_cast<uint64_t>(countNonZeroNibbles(format_.audio.channelMask));
  if (result == WRITE_OK) progress_.sampleClock += words / channels * format_.audio.sampleRateMultiple;
  return result;
}

// With the atom's two index tables, and 1080 bytes for two more of the smallest size and the trailer.
bool LegacySegmentWriter::hasRoomFor(uint64_t atomSize, const IndexList& list) const {
  // Four bytes an entry, and one entry more for the atom in question: with 3 listed, 16 bytes
  // after the head.
  const uint64_t tableSize = kAtomHeadSize + 4 * (list.entries().size() + 1);
  uint64_t needed = atomSize + paddingAtomSize(file_.length() + atomSize);
  for (int table = 0; table < 2; ++table) needed = roundUp(needed + tableSize, kLegacyAtomAlignment);
  return file_.length() + needed + 1080 <= kSizeLimit;
}

WriteResult LegacySegmentWriter::appendContent(ByteSpan head, ByteSpan body, IndexList& list) {
  const uint64_t size = head.size() + body.size();
  // Checked before anything is appended, so the caller can offer the same atom to a new segment.
  if (!hasRoomFor(size, list)) {
    full_ = true;
    return WRITE_SEGMENT_FULL;
  }
  const uint64_t paddingSize = paddingAtomSize(file_.length() + size);
  std::array<uint8_t, kAtomHeadSize> padding;
  FieldWriter(padding).u32(paddingSize).u32(atoms::kPadding.type);

  // Atom and padding go out in one append, so the next atom starts at a boundary. Only the
  // padding's head is passed as bytes, the rest as a count.
  const std::optional<uint64_t> offset = file_.append({head, body, padding}, paddingSize - padding.size());
  if (!offset) return WRITE_FAILED;
  // The size listed is without the padding.
  list.push(*offset, {static_cast<uint32_t>(size)});
  return WRITE_OK;
}

std::optional<uint64_t> LegacySegmentWriter::appendTable(uint32_t type, const IndexList& list, bool ofSizes) {
  // The stated size is the rounded one. Slots after the last entry stay 0, and the trailer's
  // counts tell how many are used.
  std::vector<uint8_t> table(roundUp<uint64_t>(kAtomHeadSize + 4 * list.entries().size(), kLegacyAtomAlignment));
  FieldWriter out(table);
  out.u32(table.size()).u32(type);
  for (const IndexEntry& entry : list.entries()) out.u32(ofSizes ? entry.sizes[0] : entry.offset);
  return file_.append({table});
}

bool LegacySegmentWriter::finalize() {
  // Without a frame there is nothing to index; the segment then gets neither tables nor trailer,
  // and this counts as success.
  if (video_.entries().empty()) return true;
  std::array<uint8_t, kAtomHeadSize + atoms::kLegacyTrailerSize> trailer{};
  FieldWriter out(trailer);
  out.u32(trailer.size()).u32(trailerType());

  // Appends a table and notes its position in the trailer, so the order of these calls is the
  // order of the trailer's fields. The first failure ends the chain, and no trailer is written.
  const auto appendAndNote = [&](const AtomTemplate& table, const IndexList& list, bool ofSizes) {
    const std::optional<uint64_t> position = appendTable(table.type, list, ofSizes);
    out.u32(position.value_or(0));
    return position.has_value();
  };
  if (!appendAndNote(atoms::kVideoOffsets, video_, false) || !appendAndNote(atoms::kVideoSizes, video_, true) ||
      !appendAndNote(atoms::kAudioOffsets, audio_, false) || !appendAndNote(atoms::kAudioSizes, audio_, true))
    return false;

  // The length includes the trailer, which is not in the file yet.
  out.u32(video_.entries().size()).u32(audio_.entries().size()).u32(file_.length() + trailer.size());
  out.u32(largestAtom(video_)).u32(largestAtom(audio_));
  return file_.append({trailer}).has_value();
}

}  // namespace k7z
