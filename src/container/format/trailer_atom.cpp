/*
 * Finds the atom at the end of a segment file and turns it into item counts and index positions.
 * TrailerAtom::read locates the atom, isTrailer checks its type and size, and one of three parsers
 * is chosen by header version. Each parser reads the payload strictly in order, and a payload that
 * ends too soon gives no trailer.
 */
#include "container/format/trailer_atom.h"

#include "container/format/k7z_format.h"

namespace k7z {
namespace {

constexpr size_t kStreamEntrySize = 24;
constexpr size_t kAudioEntrySize = 40;

std::optional<TrailerAtom> parseVersion205Trailer(ByteBuffer& in) {
  // Two heads of 8 bytes, the index of 8196 and the trailer's 16 make 8228. The index position is
  // derived by counting back from the stated file length: 1008228 gives 1000000. A smaller length
  // than 8228 leaves the position at 0, for none.
  constexpr uint64_t kIndexAndTrailerSize =
      2 * kAtomHeadSize + atoms::kVersion205Index.size + atoms::kVersion205TrailerSize;
  TrailerAtom trailer{.frameCount = in.readUInt32(), .audioBlockCount = in.readUInt32()};
  const uint64_t fileLength = in.readUInt32();
  if (trailer.frameCount > kVersion205IndexEntries || trailer.audioBlockCount != 0) return std::nullopt;
  if (fileLength >= kIndexAndTrailerSize) trailer.videoIndexPositions[0] = fileLength - kIndexAndTrailerSize;
  return trailer;
}

TrailerAtom parseLegacyTrailer(ByteBuffer& in) {
  TrailerAtom trailer;
  // Positions are taken as stored here, without the scaling that readEntries applies.
  trailer.videoIndexPositions[0] = in.readUInt32();
  trailer.videoSizesPosition = in.readUInt32();
  trailer.audioIndexPosition = in.readUInt32();
  trailer.audioSizesPosition = in.readUInt32();
  trailer.frameCount = in.readUInt32();
  trailer.audioBlockCount = in.readUInt32();
  return trailer;
}

// Reads `count` entries, keeps as many index positions as there is room for, and answers the first entry's item count.
uint32_t readEntries(ByteBuffer& in, size_t count, size_t entrySize, std::span<uint64_t> positions) {
  // Consumes the whole table even when there is room for fewer positions, so that the next table
  // is read from its true start.
  const ByteSpan entries = in.readSpan(count * entrySize);
  // Bytes 4 to 7 of an entry count in units of 4096: a stored 3 becomes 12288. The product is 64
  // bits wide.
  for (size_t i = 0; i < count && i < positions.size(); ++i)
    positions[i] = readBigEndian32(&entries[i * entrySize + 4]) * kAtomAlignment;
  return count > 0 ? readBigEndian32(&entries[12]) : 0;
}

std::optional<TrailerAtom> parseTrailer(ByteBuffer& in, uint64_t atomEnd) {
  // The three counts are at payload bytes 68 to 70, and the entries begin at 72. The video, audio
  // and track tables follow in that order.
  in.skip(kCommonPrefixSize + 12);
  const size_t videoCount = in.readUInt8();
  const size_t audioCount = in.readUInt8();
  const size_t trackCount = in.readUInt8();
  in.skip(1);
  if (videoCount == 0) return std::nullopt;

  TrailerAtom trailer;
  trailer.frameCount = readEntries(in, videoCount, kStreamEntrySize, trailer.videoIndexPositions);
  trailer.audioBlockCount = readEntries(in, audioCount, kAudioEntrySize, {&trailer.audioIndexPosition, 1});
  readEntries(in, trackCount, kStreamEntrySize, trailer.trackIndexPositions);
  // A single track whose index was never written points at the trailer itself.
  if (trackCount == 1 && trailer.trackIndexPositions[0] + kAtomAlignment >= roundUp(atomEnd, kAtomAlignment))
    trailer.trackIndexPositions[0] = 0;
  return trailer;
}

bool isTrailer(const AtomCursor& cursor, bool legacy, size_t legacySize) {
  const uint32_t type = cursor.currentType();
  const uint32_t lastSegmentType = legacy ? atoms::kLegacyTrailerOfLastSegment : atoms::kTrailerOfLastSegment;
  if (type != atoms::kTrailerOfFullSegment && type != atoms::kTrailerOfOnlySegment && type != lastSegmentType)
    return false;
  // Later trailers grow with their tables, so they have only a minimum size.
  return legacy ? cursor.isAtom({type, legacySize}) : cursor.isAtomAtLeast({type, atoms::kMinimumTrailerSize});
}

}  // namespace

std::optional<TrailerAtom> TrailerAtom::read(AtomCursor& cursor, uint16_t version) try {
  const bool legacy = version < kVersion5;
  const size_t legacySize = version == kVersion205 ? atoms::kVersion205TrailerSize : atoms::kLegacyTrailerSize;
  const uint64_t atomEnd = cursor.readAtomFromEnd(legacy ? legacySize : kAtomAlignment - kAtomHeadSize);
  if (atomEnd == 0 || !isTrailer(cursor, legacy, legacySize)) return std::nullopt;

  std::optional<ByteBuffer> payload = cursor.readPayload();
  if (!payload) return std::nullopt;
  if (!legacy) return parseTrailer(*payload, atomEnd);
  return version == kVersion205 ? parseVersion205Trailer(*payload) : parseLegacyTrailer(*payload);
} catch (const BufferUnderrun&) {
  return std::nullopt;
}

}  // namespace k7z
