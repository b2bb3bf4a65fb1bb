#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "container/segment/index_list.h"
#include "container/write/clip_format.h"
#include "container/write/segment_file.h"

namespace k7z {

struct SegmentIdentity {
  std::string path;
  uint32_t number = 1;
  ClipUuid clipId{};
  ClipUuid fileId{};
};

// Writes one segment file. It encodes nothing: it takes finished atoms, stamps a copy of their first bytes with this
// file's numbers and ids, and indexes them. The caller's bytes are only read.
//
// An atom is indexed once all of it is in the file, so after a failed write the file can still be continued and closed.
// One that is never closed has no index, and opens by a scan.
class SegmentWriter {
 public:
  virtual ~SegmentWriter() = default;

  // Checks the parameters and makes the header, which repeats parts of `model`: as a rule the first frame, and never a
  // dropped one. CREATE_OK if `create` can go on to make the file; no file is made here.
  virtual CreateResult prepare(const FrameAtoms& model) = 0;
  // Prepares, and then makes the file and writes the header. No file is made for parameters that are refused, and on
  // disk none is left whose header could not be written.
  virtual CreateResult create(const FrameAtoms& model) = 0;
  // WRITE_SEGMENT_FULL writes nothing.
  virtual WriteResult writeVideoFrame(const FrameAtoms& frame) = 0;
  WriteResult writeAudioBlock(ByteSpan atom, WordRange range);
  // Tracks are numbered from 1 here.
  virtual WriteResult writeTrackItem(ByteSpan atom, size_t track) = 0;
  // Appends the indexes and the trailer. False if any of that could not be written.
  [[nodiscard]] bool close();
  // Whether the file was made on disk, and not through a host's IoInterface.
  bool isOnDisk() const { return file_.isOnDisk(); }
  const std::optional<MadeFile>& madeOnDisk() const { return file_.madeOnDisk(); }

 protected:
  // Both references must outlive the writer.
  SegmentWriter(const ClipFormat& format, ClipProgress& progress, SegmentIdentity identity)
      : format_(format), progress_(progress), identity_(std::move(identity)), audio_(format.version) {}

  uint32_t trailerType() const;
  static uint32_t largestAtom(const IndexList& list);

  const ClipFormat& format_;
  ClipProgress& progress_;
  const SegmentIdentity identity_;
  SegmentFile file_;
  IndexList audio_;
  bool full_ = false;

 private:
  // `head` is a copy of the block's header, to be stamped.
  virtual WriteResult appendAudioBlock(MutableByteSpan head, ByteSpan samples) = 0;
  virtual bool finalize() = 0;
};

}  // namespace k7z
