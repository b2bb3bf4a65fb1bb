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

bool ClipWriter::writeVideoFrame(const FrameAtoms& frame) {
  if (closed_) return false;
  if (!segment_) {
    // A clip is described by its first frame, and could never be opened if that were a dropped one.
    if (isWithoutPicture(frame)) return true;
    if (!openSegment(frame)) return false;
  }
  const WriteResult result = segment_->writeVideoFrame(frame);
  if (result == WRITE_SEGMENT_FULL) return rollOver(frame) && segment_->writeVideoFrame(frame) == WRITE_OK;
  return result == WRITE_OK;
}

bool ClipWriter::rollOver(const FrameAtoms& frame) {
  if (!close() || identity_.number >= kLastSegmentNumber) return false;
  ++identity_.number;
  closed_ = !openSegment(frame);
  return !closed_;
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

bool ClipWriter::openSegment(const FrameAtoms& frame) {
  constexpr size_t kIdsOffset = 16;
  const std::optional<std::string> path = segmentPath(path_, identity_.number);
  if (!path || identity_.number < 1) return false;
  identity_.path = *path;
  identity_.fileId = newUuid().bytes;
  if (keepSourceIds_) {
    if (frame.first.bytes.size() < kIdsOffset + 2 * sizeof(ClipUuid)) return false;
    ByteBuffer ids = ByteBuffer::wrap(frame.first.bytes.subspan(kIdsOffset));
    ids.readBytes(identity_.clipId);
    ids.readBytes(identity_.fileId);
  }

  std::unique_ptr<SegmentWriter> segment;
  if (format_.version >= kVersion5) {
    segment = std::make_unique<AlignedSegmentWriter>(format_, progress_, identity_);
  } else {
    segment = std::make_unique<LegacySegmentWriter>(format_, progress_, identity_);
  }
  if (segment->create(headerModel(frame)) != CREATE_OK) return false;
  segment_ = std::move(segment);
  return true;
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
    return !segment || segment->close();
  } catch (...) {  // from a host's IoInterface; this also runs in the destructor
    return false;
  }
}

}  // namespace k7z
