// What the container needs of movie files. The reader for them lies above it, so callers hand these in.
#pragma once

#include <functional>
#include <memory>

#include "container/media_file.h"

namespace k7z {

// `open` fills the size, rate, counts, largest sizes, audio values, clip id and timecode texts of the ClipFileInfo.
class MovieMediaFile : public MediaFile {
 public:
  // Gives a newly opened clip the rest of its header: the sensor colour profile, the fixed values of all movie clips
  // and then the embedded header items. Size, rate, clip id and audio values are in `info` already.
  virtual void applyHeader(ClipInfo& info, MetadataStore& store) = 0;

  // Applies the tags of frame n (from 1), reading about `limit` bytes of it. Sets `info.frameHeaderReadSize`.
  virtual bool readFrameMetadata(uint64_t n, uint64_t limit, ClipInfo& info, MetadataStore& store) = 0;

  // Writes frame n as codec input, behind its 16-byte tile table, and applies its tags. Starts by reading
  // `info.frameHeaderReadSize` bytes. Answers all the bytes written, the table included; 0 on any failure.
  virtual size_t readFramePrefixed(uint64_t n, std::span<uint8_t> out, ClipInfo& info, MetadataStore& store) = 0;
};

// Makes a movie file that is not yet open.
using MovieOpener = std::function<std::unique_ptr<MovieMediaFile>()>;

// Tells a movie's kind from the first bytes of its file; CLIP_KIND_NONE for anything else.
using MovieProbe = std::function<ClipKind(std::span<const uint8_t>)>;

}  // namespace k7z
