#include "container/write/clip_writer.h"

#include <algorithm>

#include "container/format/k7z_format.h"
#include "container/frame/compact_header.h"
#include "container/segment_name.h"
#include "container/write/aligned_segment_writer.h"
#include "container/write/legacy_segment_writer.h"
#include "runtime/paths.h"
#include "runtime/uuid.h"

namespace k7z {
namespace {

constexpr uint32_t kLastSegmentNumber = 999;
constexpr FrameWrite kStored{.stored = true};
constexpr FrameWrite kRefused{.refused = true};
constexpr FrameWrite kFailed{};

FrameWrite outcomeOf(WriteResult result) {
  if (result == WRITE_OK) return kStored;
  // Refused are frames that are malformed or of other streams, and those that even a new segment has no room for.
  return result == WRITE_FAILED ? kFailed : kRefused;
}

// Where a frame carries the clip and file ids that a writer may keep.
constexpr size_t kIdsOffset = 16;
constexpr size_t kIdsEnd = kIdsOffset + 2 * sizeof(ClipUuid);

// Digits in the name of a folder, as in "day2.bak/take", are no segment number.
SegmentName numberedFileName(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot >= 2 && dot < directoryPart(path).size() ? SegmentName() : SegmentName(path);
}

}  // namespace

std::optional<std::string> segmentPath(const std::string& path, uint32_t number) {
  const SegmentName name = numberedFileName(path);
  return name.isValid() ? name.format(number) : path;
}

ClipWriter::ClipWriter(std::string path, ClipFormat format, Options options)
    : path_(std::move(path)), format_(std::move(format)), keepSourceIds_(options.keepSourceIds) {
  identity_.clipId = newUuid().bytes;
  if (const SegmentName name = numberedFileName(path_); options.startAtPathNumber && name.isValid())
    identity_.number = static_cast<uint32_t>(name.firstNumber());
}

bool ClipWriter::isWithoutPicture(const FrameAtoms& frame) const {
  return format_.version >= kVersion5 && frame.anyDropped();
}

std::unique_ptr<SegmentWriter> ClipWriter::makeSegment(ClipProgress& progress, SegmentIdentity identity) const {
  if (format_.version >= kVersion5)
    return std::make_unique<AlignedSegmentWriter>(format_, progress, std::move(identity));
  return std::make_unique<LegacySegmentWriter>(format_, progress, std::move(identity));
}

bool ClipWriter::canBeginWith(const FrameAtoms& frame) const {
  if (isWithoutPicture(frame) || (keepSourceIds_ && frame.first.bytes.size() < kIdsEnd)) return false;
  ClipProgress progress;
  return makeSegment(progress, identity_)->prepare(frame) == CREATE_OK;
}

FrameWrite ClipWriter::begin(const FrameAtoms& frame) {
  if (closed_ || segment_) return kFailed;
  if (isWithoutPicture(frame)) return kRefused;
  return openSegment(frame);
}

FrameWrite ClipWriter::writeVideoFrame(const FrameAtoms& frame) {
  if (closed_) return kFailed;
  if (!segment_) {
    // A clip is described by its first frame, and could never be opened if that were a dropped one.
    if (isWithoutPicture(frame)) return kStored;
    if (const FrameWrite opened = openSegment(frame); !opened) return opened;
  }
  const WriteResult result = segment_->writeVideoFrame(frame);
  if (result != WRITE_SEGMENT_FULL) return outcomeOf(result);
  if (const FrameWrite opened = rollOver(frame); !opened) return opened;
  return outcomeOf(segment_->writeVideoFrame(frame));
}

FrameWrite ClipWriter::rollOver(const FrameAtoms& frame) {
  if (!close() || identity_.number >= kLastSegmentNumber) return kFailed;
  ++identity_.number;
  const FrameWrite opened = openSegment(frame);
  closed_ = !opened;
  return opened;
}

// A dropped frame has nothing to make a header from, so the frame behind the previous header stands in for it.
FrameAtoms ClipWriter::headerModel(const FrameAtoms& frame) {
  FrameAtoms model = frame;
  for (size_t stream = 0; stream < (frame.second ? 2 : 1); ++stream) {
    FrameAtom& atom = stream == 0 ? model.first : *model.second;
    std::vector<uint8_t>& head = modelHeads_[stream];
    if (isWithoutPicture(frame)) {
      atom = {head};
    } else {
      const size_t size = std::min<size_t>(atom.bytes.size(), kAtomAlignment + CompactHeader::kMaxSize);
      head.assign(atom.bytes.data(), atom.bytes.data() + size);
    }
  }
  return model;
}

FrameWrite ClipWriter::openSegment(const FrameAtoms& frame) {
  const std::optional<std::string> path = segmentPath(path_, identity_.number);
  if (!path || identity_.number < 1) return kFailed;
  identity_.path = *path;
  identity_.fileId = newUuid().bytes;
  if (keepSourceIds_) {
    if (frame.first.bytes.size() < kIdsEnd) return kRefused;
    ByteBuffer ids = ByteBuffer::wrap(frame.first.bytes.subspan(kIdsOffset));
    ids.readBytes(identity_.clipId);
    ids.readBytes(identity_.fileId);
  }

  std::unique_ptr<SegmentWriter> segment = makeSegment(progress_, identity_);
  const CreateResult created = segment->create(headerModel(frame));
  if (created == CREATE_OK && segment->isOnDisk()) filesOnDisk_.push_back(*segment->madeOnDisk());
  // A host's file stays even if its header could not be written.
  madeFilesThroughHost_ |= (created == CREATE_OK || created == CREATE_WRITE_FAILED) && !segment->isOnDisk();
  switch (created) {
    case CREATE_OK: segment_ = std::move(segment); return kStored;
    case CREATE_BAD_PARAMETERS:
    case CREATE_HEADER_TOO_LARGE: return kRefused;
    default: return kFailed;
  }
}

bool ClipWriter::writeAudioBlock(ByteSpan atom, WordRange range) {
  return segment_ && segment_->writeAudioBlock(atom, range) == WRITE_OK;
}

bool ClipWriter::writeTrackItem(ByteSpan atom) {
  constexpr size_t kTrackTypeOffset = kAtomHeadSize + 76;
  if (!segment_ || atom.size() < kTrackTypeOffset + 4) return false;
  const uint8_t number = atom[kAtomHeadSize - 1];
  if (number < 1 || number > kMaxExtraTracks) return false;
  if (readBigEndian32(&atom[kTrackTypeOffset]) == kMarkerTrack) return true;

  const auto described = std::ranges::find(format_.tracks, number, &ExtraTrack::sourceNumber);
  if (described != format_.tracks.end())
    return segment_->writeTrackItem(atom, static_cast<size_t>(described - format_.tracks.begin()) + 1) == WRITE_OK;
  // The item of a track that no header described is stored too, unless it would pass for another track's.
  return number > format_.tracks.size() + !format_.markers.empty() &&
         segment_->writeTrackItem(atom, number) == WRITE_OK;
}

bool ClipWriter::close() {
  closed_ = true;
  const std::unique_ptr<SegmentWriter> segment = std::move(segment_);
  try {
    const bool closed = !segment || segment->close();
    // The last file made is this one, which its writes have changed since.
    if (segment && segment->madeOnDisk()) filesOnDisk_.back() = *segment->madeOnDisk();
    return closed;
  } catch (...) {  // from a host's IoInterface; this also runs in the destructor
    return false;
  }
}

void ClipWriter::removeFilesOnDisk() {
  static_cast<void>(close());
  for (const MadeFile& file : filesOnDisk_) removeMadeFile(file);
  filesOnDisk_.clear();
}

}  // namespace k7z
