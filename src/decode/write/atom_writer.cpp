#include "decode/write/atom_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "container/format/k7z_format.h"
#include "decode/stream/stream_atom.h"
#include "runtime/file_io.h"

namespace k7z {
namespace {

constexpr int32_t kHeadSize = kAtomHeadSize + kCommonPrefixSize;
constexpr size_t kAudioStreamCountOffset = kHeadSize + 1;

uint32_t typeOf(const uint8_t* head) { return readBigEndian32(head + 4); }

// What the atom takes up in the stream. Nothing for a head that is no atom's.
std::optional<int32_t> paddedSize(const uint8_t* head) {
  const uint32_t sizeWord = readBigEndian32(head);
  if (head[8] != 6 || readBigEndian16(head + 10) != kHeaderKindZ2) return std::nullopt;
  if (sizeWord == (kDroppedFrameFlag | kHeadSize)) return kHeadSize;  // A dropped frame comes without padding.
  const uint64_t size = roundUp<uint64_t>(sizeWord & ~kDroppedFrameFlag, kAtomAlignment);
  if (size == 0 || size > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(size);
}

}  // namespace

AtomWriter::AtomWriter(std::string folder, int32_t reelNumber, int32_t clipNumber, uint32_t segmentLimitGiB) {
  nextClip_.folder = pathToKeep(folder);  // The clip is made when its header comes, perhaps in another folder.
  nextClip_.reelNumber = isReelOrClipNumber(reelNumber) ? reelNumber : 1;
  nextClip_.clipNumber = isReelOrClipNumber(clipNumber) ? clipNumber : 1;
  nextClip_.segmentSizeLimit = uint64_t{std::min(segmentLimitGiB, 1024u)} << 30;
}

int32_t AtomWriter::bytesNeeded(const uint8_t* buffer, int32_t& filled) {
  if (filled < 0) return -1;
  if (filled < kHeadSize) return kHeadSize - filled;
  if (const std::optional<int32_t> size = paddedSize(buffer)) return std::max(*size - filled, 0);
  filled = 0;
  return kHeadSize;
}

ClipWriterStatus AtomWriter::consumeAtom(uint8_t* buffer, int32_t& filled, uint8_t* dropped, MetadataStore* store) {
  if (bytesNeeded(buffer, filled) != 0) return CLIP_WRITER_BAD_ARGUMENTS;
  const int32_t size = *paddedSize(buffer);
  const ByteSpan atom(buffer, static_cast<size_t>(size));
  if (dropped && isMarkedDropped(atom)) *dropped = 1;

  // The header waits in the buffer while the failure of the last clip is reported, so that the next is not lost too.
  if (typeOf(buffer) == atoms::kHeader.type && !ClipFileWriter::finish(writer_)) return CLIP_WRITER_WRITE_FAILED;

  ClipWriterStatus status = CLIP_WRITER_INTERNAL_ERROR;
  try {
    status = writeAtom(atom, store);
  } catch (...) {
    // Ends the clip as any failure does.
  }
  filled -= size;
  std::memmove(buffer, buffer + size, static_cast<size_t>(filled));

  if (status == CLIP_WRITER_OK_DROPPED) return CLIP_WRITER_OK;
  if (status < CLIP_WRITER_ENDED) return status;
  return ClipFileWriter::finish(writer_) || status != CLIP_WRITER_ENDED ? status : CLIP_WRITER_WRITE_FAILED;
}

ClipWriterStatus AtomWriter::writeAtom(ByteSpan atom, MetadataStore* store) {
  const uint32_t type = typeOf(atom.data());
  if (type == atoms::kHeader.type) {
    NewClip clip = nextClip_;
    clip.headerAtom = atom;
    clip.withAudio = atom.size() > kAudioStreamCountOffset && atom[kAudioStreamCountOffset] != 0;
    return ClipFileWriter::create(writer_, clip);
  }
  if (!writer_) return CLIP_WRITER_NO_HEADER;
  if (type == atoms::kTrailerOfOnlySegment || type == atoms::kTrailerOfLastSegment) return CLIP_WRITER_ENDED;
  if (type == numberedType(atoms::kAudio, 1)) return writer_->writeAudioBlock(atom);
  if (type >> 8 == atoms::kTrackItem.type >> 8) return writer_->writeTrackItem(atom);
  if (type != numberedType(atoms::kVideo, 1)) return CLIP_WRITER_OK;

  const ClipWriterStatus status = writer_->writeVideoFrame(atom);
  if (status == CLIP_WRITER_OK) describeAtom(atom, store);
  return status;
}

}  // namespace k7z
