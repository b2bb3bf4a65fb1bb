#include "container/segment/atom_scan.h"

#include "container/format/k7z_format.h"
#include "container/segment/index_list.h"

namespace k7z {
namespace {

// A file may hold millions of small atoms, and each read may be a call to a host.
constexpr size_t kScanReadSize = size_t{1} << 20;

class ScanLists {
 public:
  explicit ScanLists(const ClipHeaderAtom& header) : header_(header), audio_(header.version()) {
    video_.fill(IndexList(header.version(), codecKindForHeader(header.version(), header.videoFlags)));
    tracks_.fill(IndexList(header.version()));
  }

  bool add(const AtomCursor& cursor) {
    const size_t number = cursor.currentType() == atoms::kLegacyVideo.type ? 1 : cursor.currentType() & 0xFF;
    listOfFinalFrame_ = nullptr;
    if (isVideoAtom(cursor)) {
      if (number < 1 || number > video_.size()) return false;
      listOfFinalFrame_ = &video_[number - 1];
      listOfFinalFrame_->addToIndex(cursor);
    } else if (isAudioAtom(cursor)) {
      audio_.addToIndex(cursor);
    } else if (cursor.isAtomFamily(atoms::kTrackItem) && number >= 1 && number <= tracks_.size()) {
      tracks_[number - 1].addToIndex(cursor);
      return agreesOnItemSize(cursor, itemSizes_[number - 1]);
    }
    return true;
  }

  SegmentIndexes finish() {
    // A recording that was cut off ends inside its last frame, so a scan never trusts that one.
    if (listOfFinalFrame_) listOfFinalFrame_->dropLast();

    const size_t streamA = header_.streamOrder == 1 ? 1 : 0;
    SegmentIndexes indexes;
    indexes.videoA = IndexStore::buildFromList(video_[streamA], 0);
    indexes.videoB = IndexStore::buildFromList(video_[1 - streamA], 0);
    indexes.pairVideoStreams();
    indexes.audio = IndexStore::buildFromList(audio_, 0);
    for (size_t track = 0; track < tracks_.size(); ++track)
      indexes.tracks[track] = IndexStore::buildFromList(tracks_[track], itemSizes_[track].value_or(0));
    return indexes;
  }

 private:
  // From version 6.1 on all items of a track have inner headers of one padded size.
  bool agreesOnItemSize(const AtomCursor& cursor, std::optional<uint32_t>& trackItemSize) const {
    if (header_.version() < kVersion601 || cursor.payloadSize() < kBlockOffset) return true;
    std::array<uint8_t, 2> length;
    if (!cursor.source().readAt(length, cursor.payloadPosition() + kBlockLengthOffset)) return false;
    const uint32_t itemSize = roundUp<uint32_t>(readBigEndian16(length.data()), kBlockAlignment);
    if (!trackItemSize) trackItemSize = itemSize;
    return trackItemSize == itemSize;
  }

  const ClipHeaderAtom& header_;
  std::array<IndexList, 2> video_;
  IndexList audio_;
  std::array<IndexList, kMaxExtraTracks> tracks_;
  std::array<std::optional<uint32_t>, kMaxExtraTracks> itemSizes_;
  IndexList* listOfFinalFrame_ = nullptr;  // null unless the latest atom is a frame
};

}  // namespace

std::optional<SegmentIndexes> scanAtoms(AtomCursor& cursor, const ClipHeaderAtom& header) {
  ScanLists lists(header);
  cursor.readAhead(kScanReadSize);
  for (; cursor.next(); cursor.alignTo(header.alignmentExponent))
    if (!lists.add(cursor)) return std::nullopt;
  // A read that failed ends the walk as the end of the file would, but the atoms after it are unknown.
  if (cursor.source().readFailed()) return std::nullopt;
  return lists.finish();
}

}  // namespace k7z
