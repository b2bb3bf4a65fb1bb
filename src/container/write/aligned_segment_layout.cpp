// The atoms that the writer makes itself: the header, the marker item, the indexes and the trailer.
#include <algorithm>

#include "container/format/clip_header_atom.h"
#include "container/format/field_writer.h"
#include "container/write/aligned_segment_writer.h"
#include "metadata/pixel_map.h"

namespace k7z {
namespace {

constexpr size_t kFrameFlagsOffset = kAtomHeadSize + 84;
constexpr size_t kTrailerEntrySize = 24;  // of a video stream or a track
constexpr size_t kTrailerAudioEntrySize = 40;

// The tags of streams in the header and the trailer.
constexpr AtomTemplate kVideoTag{fourCC("zvi "), 0};
constexpr AtomTemplate kAudioTag{fourCC("zva "), 0};
constexpr AtomTemplate kTrackTag{fourCC("zvx "), 0};

uint32_t nthOf(const AtomTemplate& family, size_t n) { return numberedType(family, static_cast<uint8_t>(n + 1)); }

bool isReadablePixelMap(ByteSpan atom) {
  K7ZAtomCursor cursor{AtomSource(atom)};
  return cursor.next() && isPixelMapAtom(cursor) && PixelMap::decode(atom.subspan(kAtomHeadSize, cursor.payloadSize()));
}

}  // namespace

std::vector<ExtraTrack> AlignedSegmentWriter::describedTracks() const {
  std::vector<ExtraTrack> tracks = format_.tracks;
  if (!format_.markers.empty()) tracks.push_back({.type = kMarkerTrack, .code = kMarkerTrackCode});
  return tracks;
}

CreateResult AlignedSegmentWriter::prepare(const FrameAtoms& model) {
  video_.assign(model.second ? 2 : 1, IndexList(format_.version, format_.codecKind));
  const std::optional<StampedFrames> frames = model.anyDropped() ? std::nullopt : stampFrames(model);
  if (!frames || describedTracks().size() > kMaxExtraTracks) return CREATE_BAD_PARAMETERS;
  if (format_.pixelMapAtom.size() % kAtomAlignment != 0) return CREATE_BAD_PARAMETERS;
  std::optional<std::vector<uint8_t>> header = buildHeader(*frames);
  if (!header) return CREATE_HEADER_TOO_LARGE;
  if (format_.fixedStreamOrder && !keepsStreamOrder(*header)) return CREATE_BAD_PARAMETERS;
  header_ = std::move(*header);
  std::copy_n(&header_[kAtomHeadSize], prefix_.size(), prefix_.begin());
  blockGrowth_ = frames->back().blockGrowth;
  return CREATE_OK;
}

CreateResult AlignedSegmentWriter::create(const FrameAtoms& model) {
  if (const CreateResult result = prepare(model); result != CREATE_OK) return result;
  if (const CreateResult result = file_.create(identity_.path); result != CREATE_OK) return result;
  const bool written = file_.append({header_}) && appendPixelMap();
  header_ = {};
  // A file without its header and pixel map would not open, and would keep the folder from taking another clip.
  if (!written) file_.discard();
  return written ? CREATE_OK : CREATE_WRITE_FAILED;
}

std::optional<std::vector<uint8_t>> AlignedSegmentWriter::buildHeader(const StampedFrames& frames) const {
  const std::vector<ExtraTrack> tracks = describedTracks();
  const bool hasAudio = format_.audio.channelMask != 0;
  const ByteSpan block = frames.back().block();
  // 24 bytes more than the fields take. Stored files have it so, and readers pass over the zeros.
  const size_t size = 94 + kVideoDescriptorSize * frames.size() + kAudioDescriptorSize * hasAudio +
                      kTrackDescriptorSize * tracks.size() + block.size();
  if (size > kAtomAlignment) return std::nullopt;

  // A header that announces a map which is missing or damaged makes the whole clip unreadable.
  const uint8_t flagsMask = isReadablePixelMap(format_.pixelMapAtom) ? 0xFF : 0xFF ^ kVideoHasPixelMap;
  std::vector<uint8_t> header(kAtomAlignment);
  FieldWriter out(header);
  out.bytes(ByteSpan(frames[0].head).first(kPrefixEnd)).u8(frames.size()).u8(hasAudio).u8(tracks.size()).u8(1);
  for (size_t n = 0; n < frames.size(); ++n) {
    out.u32(nthOf(kVideoTag, n)).u32(0).u32(format_.width).u32(format_.height);
    out.u8(frames[swapped(n)].head[kFrameFlagsOffset] & flagsMask).u8(video_[n].sizesPerEntry());
    out.u16(format_.frameRate.denominator).u32(format_.frameRate.numerator);
  }
  if (hasAudio) {
    out.u32(nthOf(kAudioTag, 0)).u32(0).u32(format_.audio.channelMask);
    out.u32(kAudioSampleRate).u8(24).u8(format_.audio.descriptorFlags).u16(0);
  }
  for (size_t n = 0; n < tracks.size(); ++n)
    out.u32(nthOf(kTrackTag, n)).u32(0).u32(tracks[n].type).u32(tracks[n].code);
  out.u16(block.size()).bytes(block);
  stampPrefix(header, size, atoms::kHeader.type, false);
  return header;
}

// The header states which stream is which by fields that it repeats from the frames: their version, their flags and
// the firmware build among their items. A damaged frame could make it state the order the other way round, and an
// open of the copy would then show each exposure as the other.
bool AlignedSegmentWriter::keepsStreamOrder(ByteSpan header) const {
  const ByteSpan payload = header.first(readBigEndian32(header.data())).subspan(kAtomHeadSize);
  const std::optional<ClipHeaderAtom> read = ClipHeaderAtom::fromBuffer(payload);
  return read && read->streamOrder == swapped(0);
}

bool AlignedSegmentWriter::appendPixelMap() {
  const ByteSpan atom = format_.pixelMapAtom;
  if (atom.empty()) return true;
  std::array<uint8_t, kPrefixEnd> head;
  std::ranges::copy(atom.first(head.size()), head.begin());
  stampPrefix(head, readBigEndian32(&atom[0]), readBigEndian32(&atom[4]), true);
  return file_.appendAligned(head, atom.subspan(head.size())).has_value();
}

// ---- Closing ----

FieldWriter AlignedSegmentWriter::startAtom(std::vector<uint8_t>& atom, size_t size, uint32_t type) const {
  atom.assign(size, 0);
  return FieldWriter(atom).u32(size).u32(type).bytes(prefix_);
}

bool AlignedSegmentWriter::appendMarkerItem() {
  if (pendingMarkers_.empty()) return true;
  std::vector<uint8_t> atom;
  FieldWriter out = startAtom(atom, kFixedHeadSize + kMarkerSize * pendingMarkers_.size(), 0);
  out.keep(20).u32(kMarkerTrack).u32(kMarkerTrackCode).keep(4);
  for (const ClipMarker& marker : pendingMarkers_)
    out.u64(marker.frame).u8(marker.groupAndKind).bytes(marker.timecode).u32(marker.value);
  return writeTrackItem(atom, format_.tracks.size() + 1) == WRITE_OK;
}

std::optional<uint64_t> AlignedSegmentWriter::appendIndex(uint32_t type, const IndexList& list,
                                                          uint16_t innerHeaderSize) {
  std::vector<uint8_t> atom;
  FieldWriter out = startAtom(atom, kPrefixEnd + 4 + 4 * (list.sizesPerEntry() + 1) * list.entries().size(), type);
  out.u8(list.sizesPerEntry()).u8(innerHeaderSize != 0).u16(innerHeaderSize);
  for (const IndexEntry& entry : list.entries()) {
    out.u32(entry.offset / kAtomAlignment);
    for (const uint32_t size : std::span(entry.sizes).first(list.sizesPerEntry())) out.u32(size);
  }
  return file_.appendAligned(atom);
}

bool AlignedSegmentWriter::finalize() {
  if (video_.empty() || video_[0].entries().empty()) return true;
  if (!appendMarkerItem()) return false;

  const bool hasAudio = format_.audio.channelMask != 0;
  const size_t trackCount = describedTracks().size();
  const size_t sizeWithoutBlock = kAtomHeadSize + atoms::kMinimumTrailerSize + sizeof(uint16_t) +
                                  kTrailerEntrySize * (video_.size() + trackCount) + kTrailerAudioEntrySize * hasAudio;
  // Readers look for the trailer in the last 4096 bytes, and none of them needs its copy of the block.
  if (sizeWithoutBlock + lastBlock_.size() > kAtomAlignment) lastBlock_.clear();
  std::vector<uint8_t> trailer;
  FieldWriter out = startAtom(trailer, sizeWithoutBlock + lastBlock_.size(), trailerType());
  const MutableByteSpan fileLength = out.take(8);
  out.u32(0).u8(video_.size()).u8(hasAudio).u8(trackCount).u8(1);

  const auto index = [&](const AtomTemplate& family, const AtomTemplate& tag, size_t n, const IndexList& list,
                         uint64_t lastNumber, uint16_t innerHeaderSize = 0) {
    const std::optional<uint64_t> position = appendIndex(nthOf(family, n), list, innerHeaderSize);
    out.u32(nthOf(tag, n)).u32(position.value_or(0) / kAtomAlignment);
    out.u32(largestAtom(list)).u32(list.entries().size()).u64(lastNumber);
    return position.has_value();
  };
  for (size_t n = 0; n < video_.size(); ++n)
    if (!index(atoms::kVideoIndex, kVideoTag, n, video_[swapped(n)], progress_.nextVideoFrame - 1)) return false;
  if (hasAudio) {
    if (!index(atoms::kAudioIndex, kAudioTag, 0, audio_, progress_.nextAudioBlock - 1)) return false;
    out.zeros(kTrailerAudioEntrySize - kTrailerEntrySize);
  }
  for (size_t n = 0; n < trackCount; ++n)
    if (!index(atoms::kTrackIndex, kTrackTag, n, tracks_[n], progress_.itemsWritten[n], progress_.innerHeaderSizes[n]))
      return false;

  out.u16(lastBlock_.size()).bytes(lastBlock_);
  FieldWriter(fileLength).u64(file_.length() + kAtomAlignment);
  return file_.appendAligned(trailer).has_value();
}

}  // namespace k7z
