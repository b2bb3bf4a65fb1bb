/*
 * Declares the writer for the older kind of segment, where frames and sound share one way into the
 * file and are listed for the index tables written at the end.
 */
#pragma once

#include "container/write/segment_writer.h"

namespace k7z {

// Segments before version 5: one video stream, no extra tracks, ZPAD atoms, and less than 2 GiB.
class LegacySegmentWriter final : public SegmentWriter {
 public:
  LegacySegmentWriter(const ClipFormat& format, ClipProgress& progress, SegmentIdentity identity)
      : SegmentWriter(format, progress, std::move(identity)), video_(format.version) {}

  CreateResult prepare(const FrameAtoms& model) override;
  CreateResult create(const FrameAtoms& model) override;
  WriteResult writeVideoFrame(const FrameAtoms& frame) override;
  WriteResult writeTrackItem(ByteSpan, size_t) override { return WRITE_BAD_INPUT; }

 private:
  WriteResult appendAudioBlock(MutableByteSpan head, ByteSpan samples) override;
  bool finalize() override;

  // `list` is the one that the atom would join, as its two tables would grow.
  bool hasRoomFor(uint64_t atomSize, const IndexList& list) const;
  WriteResult appendContent(ByteSpan head, ByteSpan body, IndexList& list);
  // Answers the table's position, or nothing if the append failed.
  std::optional<uint64_t> appendTable(uint32_t type, const IndexList& list, bool ofSizes);

  // Has an entry for each stored frame, dropped ones too.
  IndexList video_;
};

}  // namespace k7z
