/*
 * Turns the start of a segment file into a SegmentContents: the header first, then the pixel map,
 * then the indexes, with the later steps relying on the header kept in contents_. The indexes come
 * from the tables the trailer points at, in the layout of the header's version, or from a walk
 * over the atoms when those are unusable. Helpers answer nothing for a damaged table but an empty
 * store for an absent one, and findIndexes() decides from that whether to scan. At the end read()
 * cuts down the entries that the file's size cannot support.
 */
#include "container/segment/header_reader.h"

#include <utility>

#include "container/format/k7z_format.h"
#include "container/segment/atom_scan.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

// Values of FLAG_INDEX_MODE.
constexpr int32_t kAlwaysScan = 1;
constexpr int32_t kNeverScan = 2;

}  // namespace

std::optional<SegmentContents> HeaderReader::read() {
  if (!readHeaderAtom() || !loadPixelMap()) return std::nullopt;
  std::optional<SegmentIndexes> indexes = findIndexes();
  if (!indexes) return std::nullopt;

  const uint64_t fileSize = cursor_.source().length();
  // Runs before the sums below, so an entry past the end of the file is already 0 and uses up none
  // of their allowance.
  for (IndexStore* index : {&indexes->videoA, &indexes->videoB, &indexes->audio}) index->limitToFile(fileSize);
  for (IndexStore& index : indexes->tracks) index.limitToFile(fileSize);
  // One call may read all of a track or of the sound, so entries that all name one large atom would multiply it.
  // Twice the file leaves room for one wrong size.
  indexes->audio.limitTotalSize(2 * fileSize);
  for (IndexStore& index : indexes->tracks) index.limitTotalSize(2 * fileSize);
  // Blocks that are all absent or dropped count as no sound, so the block count becomes 0 as well.
  if (indexes->audio.largestSize() == 0) indexes->audio.truncate(0);
  contents_.indexes = std::move(*indexes);
  return std::move(contents_);
}

bool HeaderReader::readHeaderAtom() {
  std::optional<ClipHeaderAtom> header = ClipHeaderAtom::read(cursor_);
  if (!header) return false;
  // The header is padded to the file's alignment; without this step a scan would begin in the
  // padding.
  cursor_.alignTo(header->alignmentExponent);
  contents_.exposureMode = header->exposureMode();
  contents_.header = std::move(*header);
  return true;
}

bool HeaderReader::loadPixelMap() {
  if (!contents_.header.pixelMapPresent) return true;
  // The map's atom is looked for at offset kAtomAlignment. A header that promises a map which is
  // not there fails the file.
  if (!cursor_.readAtomAt(kAtomAlignment, false) || !isPixelMapAtom(cursor_)) return false;
  // Set even when the map itself is skipped, because K7ZFile still needs it for the header
  // region's size and for readPixelMapAtom().
  contents_.pixelMapAtomSize = roundUp(cursor_.itemSize(), kAtomAlignment);
  if (skipPixelMap_) return true;

  const std::optional<ByteBuffer> payload = cursor_.readPayload();
  std::optional<PixelMap> map = payload ? PixelMap::decode(payload->bytes()) : std::nullopt;
  if (map) contents_.pixelMap = std::move(*map);
  return map.has_value();
}

std::optional<SegmentIndexes> HeaderReader::findIndexes() {
  const uint16_t version = contents_.header.version();
  const int32_t mode = getFeatureFlag(FLAG_INDEX_MODE);
  if (const auto trailer = mode == kAlwaysScan ? std::nullopt : TrailerAtom::read(cursor_, version)) {
    // A trailer that counts no frames ends the search here, and no scan follows.
    if (trailer->frameCount == 0) return std::nullopt;
    std::optional<SegmentIndexes> indexes =
        version < kVersion5 ? readLegacyIndexes(*trailer) : readStreamIndexes(*trailer);
    // An index without frames, under a trailer that promises some, is as good as none.
    if (indexes && indexes->videoA.count() != 0) {
      // Without a second position the trailer's count cuts the index: 120 entries under a count of
      // 100 become 100. With one the count is not applied, but a second stream that is empty takes
      // an exposure mode of 2 or more back to 0.
      if (trailer->videoIndexPositions[1] == 0)
        indexes->videoA.truncate(trailer->frameCount);
      else if (indexes->videoB.count() == 0 && contents_.exposureMode >= 2)
        contents_.exposureMode = 0;
      indexes->audio.truncate(trailer->audioBlockCount);
      return indexes;
    }
  }
  return mode == kNeverScan ? std::nullopt : scanAtoms(cursor_, contents_.header);
}

std::optional<SegmentIndexes> HeaderReader::readLegacyIndexes(const TrailerAtom& trailer) {
  const uint64_t videoPosition = trailer.videoIndexPositions[0];
  SegmentIndexes indexes;
  if (contents_.header.version() == kVersion205) {
    const auto payload = payloadAt(videoPosition, atoms::kVersion205Index, &AtomCursor::isAtom);
    if (!payload) return std::nullopt;
    // This version stores no sizes, so the last frame is taken to end where the index atom begins.
    indexes.videoA = IndexStore::buildFromLegacyOffsets(payload->bytes(), videoPosition);
    return indexes;
  }

  auto video = readLegacyTables(videoPosition, atoms::kVideoOffsets, trailer.videoSizesPosition, atoms::kVideoSizes);
  auto audio = readLegacyTables(trailer.audioIndexPosition, atoms::kAudioOffsets, trailer.audioSizesPosition,
                                atoms::kAudioSizes);
  if (!video || !audio) return std::nullopt;
  indexes.videoA = std::move(*video);
  indexes.audio = std::move(*audio);
  return indexes;
}

std::optional<SegmentIndexes> HeaderReader::readStreamIndexes(const TrailerAtom& trailer) {
  auto [positionA, positionB] = trailer.videoIndexPositions;
  // With stream order 1 the first position belongs to B, and a scan exchanges its two lists in the
  // same way. A lone first position stays with A, because findIndexes() turns down an empty A.
  if (contents_.header.streamOrder == 1 && positionA != 0 && positionB != 0) std::swap(positionA, positionB);
  auto videoA = readStreamIndex(positionA, atoms::kVideoIndex);
  auto videoB = readStreamIndex(positionB, atoms::kVideoIndex);
  auto audio = readStreamIndex(trailer.audioIndexPosition, atoms::kAudioIndex);
  if (!videoA || !videoB || !audio) return std::nullopt;

  SegmentIndexes indexes{std::move(*videoA), std::move(*videoB), std::move(*audio), {}};
  indexes.pairVideoStreams();
  // A damaged track index is not worth a scan: that track stays empty.
  for (size_t track = 0; track < kMaxExtraTracks; ++track)
    if (auto index = readStreamIndex(trailer.trackIndexPositions[track], atoms::kTrackIndex))
      indexes.tracks[track] = std::move(*index);
  return indexes;
}

std::optional<ByteBuffer> HeaderReader::payloadAt(uint64_t position, const AtomTemplate& expected,
                                                  bool (AtomCursor::*matches)(const AtomTemplate&) const) {
  if (!cursor_.readAtomAt(position, false) || !(cursor_.*matches)(expected)) return std::nullopt;
  return cursor_.readPayload();
}

// A stream without a position has an empty index.
std::optional<IndexStore> HeaderReader::readLegacyTables(uint64_t offsetsPosition, const AtomTemplate& offsetsAtom,
                                                         uint64_t sizesPosition, const AtomTemplate& sizesAtom) {
  if (offsetsPosition == 0) return IndexStore();
  const auto offsets = payloadAt(offsetsPosition, offsetsAtom, &AtomCursor::isAtomAtLeast);
  const auto sizes = payloadAt(sizesPosition, sizesAtom, &AtomCursor::isAtomAtLeast);
  return offsets && sizes ? IndexStore::attachLegacyTables(offsets->bytes(), sizes->bytes()) : std::nullopt;
}

std::optional<IndexStore> HeaderReader::readStreamIndex(uint64_t position, const AtomTemplate& family) {
  // Kept apart from a failure: a file without a second stream or without sound must not be sent to
  // a scan for it.
  if (position == 0) return IndexStore();
  const auto payload = payloadAt(position, family, &AtomCursor::isAtomFamily);
  return payload ? IndexStore::parseStreamIndex(payload->bytes(), contents_.header.version()) : std::nullopt;
}

}  // namespace k7z
