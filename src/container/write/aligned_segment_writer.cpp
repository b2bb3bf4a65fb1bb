// The atoms that a caller hands over: frames, audio blocks and track items.
#include "container/write/aligned_segment_writer.h"

#include <algorithm>

#include "codecs/codec_kind.h"
#include "container/format/common_prefix.h"
#include "container/format/field_writer.h"
#include "container/write/parameter_block.h"
#include "container/write/picture_prefixes.h"

namespace k7z {
namespace {

// With the fields before it, such a block just fills the frame's first 4096 bytes.
constexpr size_t kMaxBlockLength = 4000;
// The fixed part of an index atom, and the entry that is about to be added.
constexpr uint64_t kIndexReserve = 80;

constexpr uint64_t aligned(uint64_t size) { return roundUp(size, kAtomAlignment); }

}  // namespace

AlignedSegmentWriter::AlignedSegmentWriter(const ClipFormat& format, ClipProgress& progress, SegmentIdentity identity)
    : SegmentWriter(format, progress, std::move(identity)) {
  tracks_.fill(IndexList(format.version));
}

// Overwrites the size, the type and the two ids in place; `head` must reach to the end of the
// common prefix. Below version 6 it also stores the segment's number and clears the flag byte,
// save for bit 0 if `keepsFlagBit` is set.
void AlignedSegmentWriter::stampPrefix(MutableByteSpan head, uint64_t sizeWord, uint32_t type,
                                       bool keepsFlagBit) const {
  FieldWriter out(head);
  uint8_t& flags = out.u32(sizeWord).u32(type).keep(7).take(1)[0];
  out.bytes(identity_.clipId).bytes(identity_.fileId);
  if (format_.version >= kVersion6) return;
  flags &= keepsFlagBit ? 1 : 0;
  out.u16(identity_.number);
}

// ---- Frames ----

std::optional<AlignedSegmentWriter::StampedFrame> AlignedSegmentWriter::stampPicture(ByteSpan atom,
                                                                                     const FrameAtoms& frame) const {
  if (atom.size() < kFixedHeadSize || !hasCommonPrefix(atom.subspan(kAtomHeadSize))) return std::nullopt;
  const size_t oldLength = readBigEndian16(&atom[kAtomHeadSize + kBlockLengthOffset]);
  const size_t pictureStart = kFixedHeadSize + roundUp(oldLength, kBlockAlignment);
  if (oldLength > kMaxBlockLength || pictureStart > atom.size()) return std::nullopt;

  StampedFrame stamped{.head = {atom.data(), atom.data() + pictureStart},
                       .picture = atom.subspan(pictureStart),
                       .blockLength = oldLength};
  const MutableByteSpan block = MutableByteSpan(stamped.head).subspan(kFixedHeadSize, oldLength);
  if (format_.clipName) patchHeaderNames(block, *format_.clipName, identity_.number);
  patchTimecodes(block, frame.absoluteTimecode, frame.edgeTimecode);
  // The names and timecodes are patched first, so the rewritten block carries them too. It comes
  // in a buffer of its own, since its length may differ. Once `head` is resized, `block` may point
  // to freed memory and must not be used.
  if (format_.colorScienceSet) {
    const std::vector<uint8_t> rewritten = rewriteHeaderTags(block, *format_.colorScienceSet);
    if (rewritten.size() > kMaxBlockLength) return std::nullopt;
    stamped.blockLength = rewritten.size();
    stamped.blockGrowth = std::ssize(rewritten) - static_cast<int64_t>(oldLength);
    stamped.head.resize(kFixedHeadSize + roundUp(rewritten.size(), kBlockAlignment));
    FieldWriter out(stamped.head);
    out.keep(kAtomHeadSize + kBlockLengthOffset).u16(rewritten.size()).bytes(rewritten);
    // A shorter block would otherwise leave old bytes in its padding.
    out.zeros(out.rest().size());
  }

  const auto prefixes = findPicturePrefixes(stamped.picture, format_.codecKind, namesMonochromeSensor(stamped.block()));
  if (!prefixes) return std::nullopt;
  // Limited to the atom, since a size with bit 31 would make the frame read as dropped.
  std::ranges::transform(*prefixes, stamped.indexSizes.begin(), [&](uint64_t prefix) {
    // The prefixes count from the picture, the index from the atom: with a head of 4096 bytes, a
    // prefix of 10000 becomes 14096, or 12000 if the whole atom has only that many.
    return prefix == 0 ? 0 : static_cast<uint32_t>(std::min(stamped.head.size() + prefix, stamped.size()));
  });
  // The last size that the index stores is that of the whole atom, and the first falls back to it.
  // prepare() must have filled video_ before this.
  stamped.indexSizes[video_[0].sizesPerEntry() - 1] = static_cast<uint32_t>(stamped.size());
  if (stamped.indexSizes[0] == 0) stamped.indexSizes[0] = static_cast<uint32_t>(stamped.size());
  return stamped;
}

// It need hold no more than the common prefix.
AlignedSegmentWriter::StampedFrame AlignedSegmentWriter::stampDroppedFrame(ByteSpan atom) const {
  const size_t headSize = std::min(atom.size(), kFixedHeadSize);
  return {.head = {atom.data(), atom.data() + headSize},
          .picture = atom.subspan(headSize),
          .indexSizes = {static_cast<uint32_t>(atom.size()) | kDroppedFrameFlag}};
}

// Changes nothing in the writer, so prepare() can run it on a model frame and writeVideoFrame()
// can still turn a frame down. If video_ holds two streams, `frame.second` must be set.
std::optional<AlignedSegmentWriter::StampedFrames> AlignedSegmentWriter::stampFrames(const FrameAtoms& frame) const {
  StampedFrames frames;
  for (size_t stream = 0; stream < video_.size(); ++stream) {
    const FrameAtom& atom = stream == 0 ? frame.first : *frame.second;
    if (atom.bytes.size() < kPrefixEnd) return std::nullopt;
    std::optional<StampedFrame> stamped =
        atom.dropped ? stampDroppedFrame(atom.bytes) : stampPicture(atom.bytes, frame);
    if (!stamped || stamped->size() >= kDroppedFrameFlag) return std::nullopt;

    // With two streams before kVersion509, stream A is stored as number 2 and stream B as number
    // 1.
    stampPrefix(stamped->head, stamped->size() | (atom.dropped ? kDroppedFrameFlag : 0),
                numberedType(atoms::kVideo, static_cast<uint8_t>(swapped(stream) + 1)), true);
    if (stamped->head.size() >= kNumberOffset + 8)
      writeBigEndian64(&stamped->head[kNumberOffset], progress_.nextVideoFrame);
    frames.push_back(std::move(*stamped));
  }
  return frames;
}

// The checks all come before the first append. WRITE_SEGMENT_FULL therefore leaves the indexes and
// the frame number as they were, and the same frame can be offered to the next segment.
WriteResult AlignedSegmentWriter::writeVideoFrame(const FrameAtoms& frame) {
  if (frame.second.has_value() != (video_.size() == 2)) return WRITE_STREAM_MISMATCH;
  const std::optional<StampedFrames> frames = stampFrames(frame);
  const auto growsOtherwise = [&](const StampedFrame& stamped) {
    return !(stamped.indexSizes[0] & kDroppedFrameFlag) && stamped.blockGrowth != blockGrowth_;
  };
  if (!frames || std::ranges::any_of(*frames, growsOtherwise)) return WRITE_BAD_INPUT;

  const auto marksFrame = [&](const ClipMarker& marker) { return marker.frame == progress_.nextVideoFrame; };
  if (!hasRoomFor(*frames, static_cast<size_t>(std::ranges::count_if(format_.markers, marksFrame)))) {
    full_ = true;
    return WRITE_SEGMENT_FULL;
  }

  // Stream B goes first. Neither is indexed until both are written, so the two indexes stay in step.
  std::array<uint64_t, 2> offsets{};
  for (size_t stream = frames->size(); stream-- > 0;) {
    const std::optional<uint64_t> offset = file_.appendAligned((*frames)[stream].head, (*frames)[stream].picture);
    if (!offset) return WRITE_FAILED;
    offsets[stream] = *offset;
  }
  for (size_t stream = 0; stream < frames->size(); ++stream)
    video_[stream].push(offsets[stream], (*frames)[stream].indexSizes);

  // finalize() repeats this block in the trailer if it fits. A dropped frame has none, so the one
  // before it stays.
  if (!frame.first.dropped) lastBlock_.assign(frames->front().block().begin(), frames->front().block().end());
  // marksFrame reads the counter when it is called, so this must come before the increment.
  std::ranges::copy_if(format_.markers, std::back_inserter(pendingMarkers_), marksFrame);
  lastWasFrame_ = true;
  ++progress_.nextVideoFrame;
  return WRITE_OK;
}

// ---- Room ----

uint64_t AlignedSegmentWriter::sizeLimit() const {
  constexpr uint64_t kLeast = uint64_t{1} << 32;
  constexpr uint64_t kMost = uint64_t{1} << 44;  // positions are 32-bit counts of 4096 bytes
  constexpr uint64_t kMargin = 8196;
  const uint64_t asked = format_.segmentSizeLimit;
  // A limit out of range, 0 included, counts as 4 GiB: 1 GiB asked gives 4294967296 - 8196 =
  // 4294959100.
  return (asked >= kLeast && asked <= kMost ? asked : kLeast) - kMargin;
}

// An upper bound for the marker item that finalize() writes, with 4096 bytes for its padding. If
// the clip has markers, the head is reserved even while none is pending.
uint64_t AlignedSegmentWriter::roomForMarkers(size_t newCount) const {
  if (format_.markers.empty()) return 0;
  return kFixedHeadSize + kMarkerSize * (pendingMarkers_.size() + newCount) + kAtomAlignment;
}

// Counts what closing will add as well as the frame itself: the trailer, the marker item and the
// video indexes. For stream A with 1000 entries, the index is taken as 80 + 12 * 1000 = 12080
// bytes, which rounds up to 12288.
bool AlignedSegmentWriter::hasRoomFor(const StampedFrames& frames, size_t markerCount) const {
  constexpr uint64_t kIndexBytesPerFrame[] = {12, 4};
  const uint64_t withTrailer = file_.length() + kAtomAlignment;
  uint64_t needed = withTrailer + roomForMarkers(markerCount);
  for (size_t stream = 0; stream < frames.size(); ++stream) {
    const uint64_t indexSize = kIndexReserve + kIndexBytesPerFrame[stream] * video_[stream].entries().size();
    needed += aligned(frames[stream].size()) + aligned(indexSize);
  }
  if (needed > sizeLimit()) return false;

  // DCT clips end a segment right after sound, when the frames up to the next block might not fit.
  if (format_.codecKind != CODEC_DCT16 || lastWasFrame_ || audioSpan_ == 0) return true;
  // Asks for the longest stretch so far and a quarter more: 40 MiB needs 50 MiB, besides the
  // trailer and markers. audioSpan_ is 0 until the second audio block, so the rule starts there.
  return withTrailer + audioSpan_ + audioSpan_ / 4 + roomForMarkers(0) + kAtomAlignment < sizeLimit();
}

// ---- Audio and tracks ----

WriteResult AlignedSegmentWriter::appendAudioBlock(MutableByteSpan head, ByteSpan samples) {
  const uint64_t size = head.size() + samples.size();
  // Only a frame can begin the next segment, so the block is written even so.
  const uint64_t needed =
      aligned(size + 4 * audio_.entries().size() + kIndexReserve) + roomForMarkers(0) + kAtomAlignment;
  full_ |= file_.length() + needed > sizeLimit();

  stampPrefix(head, size, numberedType(atoms::kAudio, 1), true);
  FieldWriter(head).keep(kNumberOffset).u64(progress_.nextAudioBlock).keep(16).u32(samples.size() / kAudioWordSize);
  const std::optional<uint64_t> offset = file_.appendAligned(head, samples);
  if (!offset) return WRITE_FAILED;

  // Measured from the start of the previous block to the end of the file, so frames in between
  // count. It must precede the push, after which back() would be this block itself.
  if (!audio_.entries().empty()) audioSpan_ = std::max(audioSpan_, file_.length() - audio_.entries().back().offset);
  audio_.push(*offset, {static_cast<uint32_t>(size)});
  lastWasFrame_ = false;
  return WRITE_OK;
}

WriteResult AlignedSegmentWriter::writeTrackItem(ByteSpan atom, size_t track) {
  if (track < 1 || track > kMaxExtraTracks || atom.size() < kFixedHeadSize || atom.size() >= kDroppedFrameFlag)
    return WRITE_BAD_INPUT;
  const uint16_t innerHeaderSize = readBigEndian16(&atom[kAtomHeadSize + kBlockLengthOffset]);
  uint16_t& trackInnerHeaderSize = progress_.innerHeaderSizes[track - 1];
  // A size of 0 agrees with any other: 64, 0, 64 is accepted, 64 and then 32 is not.
  if (innerHeaderSize != 0 && trackInnerHeaderSize != 0 && innerHeaderSize != trackInnerHeaderSize)
    return WRITE_BAD_INPUT;

  std::array<uint8_t, kFixedHeadSize> head;
  std::ranges::copy(atom.first(head.size()), head.begin());
  stampPrefix(head, atom.size(), numberedType(atoms::kTrackItem, static_cast<uint8_t>(track)), false);
  // Items are numbered from 1, so itemsWritten is also the last number, which finalize() puts in
  // the trailer. The counter moves only after the append has succeeded, so a failed item uses up
  // no number.
  writeBigEndian64(&head[kNumberOffset], progress_.itemsWritten[track - 1] + 1);
  const std::optional<uint64_t> offset = file_.appendAligned(head, atom.subspan(head.size()));
  if (!offset) return WRITE_FAILED;

  tracks_[track - 1].push(*offset, {static_cast<uint32_t>(atom.size())});
  if (innerHeaderSize != 0) trackInnerHeaderSize = innerHeaderSize;
  ++progress_.itemsWritten[track - 1];
  lastWasFrame_ = false;
  return WRITE_OK;
}

}  // namespace k7z
