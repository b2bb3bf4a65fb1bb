#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/write/segment_writer.h"

namespace k7z {

// `path` with `number` in place of the number in its file name, or as it is if that has none. Nothing if the number
// does not fit.
std::optional<std::string> segmentPath(const std::string& path, uint32_t number);

// Whether a frame was stored. One that was not was either refused, as no clip could hold it, or lost to a write.
struct FrameWrite {
  explicit operator bool() const { return stored; }

  bool stored = false;
  bool refused = false;
};

// Writes one clip as numbered segment files. The first frame makes the first file, so sound and track items cannot
// come before it, and a frame that does not fit begins the next. No file is ever replaced.
//
// A write that answers false has stored nothing, and the next may succeed; but after a failed change of segment all
// writes are refused.
class ClipWriter {
 public:
  struct Options {
    bool keepSourceIds = false;      // take clip and file ids from the frames instead of making new ones
    bool startAtPathNumber = false;  // instead of at 1
  };

  ClipWriter(std::string path, ClipFormat format) : ClipWriter(std::move(path), std::move(format), Options{}) {}
  ClipWriter(std::string path, ClipFormat format, Options options);
  ClipWriter(ClipWriter&&) = delete;  // the open segment refers to the format
  ~ClipWriter() { static_cast<void>(close()); }

  const ClipFormat& format() const { return format_; }
  // Whether the clip could begin with this frame: the checks of its first write, which make no file.
  [[nodiscard]] bool canBeginWith(const FrameAtoms& frame) const;
  // Makes the first segment file, with its header, for the clip that begins with this frame, which the first write
  // must then be: so the clip has its name before anything else is written. Answers as that write would.
  [[nodiscard]] FrameWrite begin(const FrameAtoms& frame);
  [[nodiscard]] FrameWrite writeVideoFrame(const FrameAtoms& frame);
  [[nodiscard]] bool writeAudioBlock(ByteSpan atom, WordRange range = {});
  // The atom's type names its track. Items of a marker track are passed over: markers come with the format.
  [[nodiscard]] bool writeTrackItem(ByteSpan atom);
  // Finishes the last segment. False if its indexes or trailer could not be written.
  [[nodiscard]] bool close();

  // The segment files that this writer has made on disk, by rising number. One whose header could not be written is
  // removed at once, and not among them.
  const std::vector<MadeFile>& filesOnDisk() const { return filesOnDisk_; }
  // Whether it has made any through a host's IoInterface, which can remove none.
  bool madeFilesThroughHost() const { return madeFilesThroughHost_; }
  // Closes the clip and removes the files that it made on disk, for a clip that could not be used. A file that has
  // taken the name of one since is left.
  void removeFilesOnDisk();

 private:
  bool isWithoutPicture(const FrameAtoms& frame) const;
  std::unique_ptr<SegmentWriter> makeSegment(ClipProgress& progress, SegmentIdentity identity) const;
  FrameWrite openSegment(const FrameAtoms& frame);
  FrameWrite rollOver(const FrameAtoms& frame);
  FrameAtoms headerModel(const FrameAtoms& frame);

  const std::string path_;
  const ClipFormat format_;
  const bool keepSourceIds_;
  ClipProgress progress_;
  SegmentIdentity identity_;
  // The beginnings of the last frames that a header was made from.
  std::array<std::vector<uint8_t>, 2> modelHeads_;
  std::unique_ptr<SegmentWriter> segment_;
  bool closed_ = false;
  std::vector<MadeFile> filesOnDisk_;
  bool madeFilesThroughHost_ = false;
};

}  // namespace k7z
