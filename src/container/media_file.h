#pragma once

#include <k7z/clip.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "container/clip_file_info.h"

namespace k7z {

class MetadataStore;

enum OpenResult : uint32_t {
  OPEN_OK = 0,
  OPEN_NO_NAME = 1,
  OPEN_CANNOT_OPEN = 2,  // There is no such file.
  OPEN_BAD_FILE = 3,     // It is no file of this kind, or too damaged to use.
  OPEN_FAILED = 4,
  OPEN_READ_FAILED = 5,  // It is there, but could not be opened or read whole.
};

enum CreateResult : uint32_t {
  CREATE_OK = 0,
  CREATE_EXISTS = 1,
  CREATE_CANNOT_CREATE = 2,
  CREATE_WRITE_FAILED = 3,
  CREATE_BAD_PARAMETERS = 4,
  CREATE_HEADER_TOO_LARGE = 5,
};

enum WriteResult : uint32_t {
  WRITE_OK = 0,
  WRITE_SEGMENT_FULL = 1,
  WRITE_FAILED = 2,
  WRITE_BAD_INPUT = 3,
  WRITE_STREAM_MISMATCH = 4,
};

// A is the first exposure, and the only one of most clips.
enum class VideoStream { A, B };

enum AudioFormat : uint32_t {
  AUDIO_FORMAT_INT24 = 0,  // in the top bits of big-endian 32-bit words
  AUDIO_FORMAT_FLOAT32 = 1,
};

struct FileRange {
  uint64_t offset = 0;
  uint64_t size = 0;

  bool operator==(const FileRange&) const = default;
};

// One file of a clip, open for reading. Frames, blocks and items are counted from 1 and tracks from 0. A read answers
// the bytes that it wrote to `out`, and 0 for a bad number, an absent entry, a closed file or an I/O error.
// The operations that have a body here are those that only K7Z segments support.
class MediaFile {
 public:
  virtual ~MediaFile() = default;

  virtual ClipKind kind() const = 0;
  virtual OpenResult open(const std::string& path, ClipFileInfo& info, MetadataStore& store) = 0;
  // The file may be opened again afterwards.
  virtual void close() = 0;
  // Closes the operating system's file but keeps the indexes. The next read, or `reopen`, takes it back.
  virtual void releaseHandle() {}
  virtual bool reopen() { return false; }

  // The frame atom's payload from its byte `start` on, or as much of that as fits.
  virtual size_t readVideoFrameRange(VideoStream, uint64_t /*n*/, size_t /*start*/, std::span<uint8_t> /*out*/) {
    return 0;
  }
  // The whole frame as stored. In a K7Z file bit 31 of the size marks a dropped frame.
  virtual std::optional<FileRange> videoFrameLocation(uint64_t n) const = 0;
  virtual std::optional<FileRange> videoFrameLocationB(uint64_t /*n*/) const { return std::nullopt; }

  virtual AudioFormat audioFormat() const = 0;
  // The gain that a movie's header states for a channel.
  virtual float audioChannelValue(uint32_t /*channel*/) const { return 0; }
  // The audio atom's payload (block header, then samples), or as much of it as fits.
  virtual size_t readAudioBlock(uint64_t /*n*/, std::span<uint8_t> /*out*/) { return 0; }
  // All samples of a block, as 32-bit words; 0 if they do not fit.
  virtual size_t readAudioSamples(uint64_t n, std::span<uint8_t> out) = 0;
  // A block's samples from byte `start` until `out` is full or the block ends.
  virtual size_t readAudioRange(uint64_t n, uint64_t start, std::span<uint8_t> out) = 0;
  // Where a block's samples start, and their size as 32-bit words.
  virtual std::optional<FileRange> audioBlockLocation(uint64_t n) const = 0;
  // Forgets the last `samples` samples of each channel, and answers how many blocks remain.
  virtual std::optional<uint64_t> trimAudioEnd(uint64_t /*samples*/) { return std::nullopt; }

  // The item's atom, headers included.
  virtual size_t trackItemSize(size_t /*track*/, uint64_t /*n*/) const { return 0; }
  // The item's data without any header; 0 if it does not fit.
  virtual size_t readTrackItem(size_t /*track*/, uint64_t /*n*/, std::span<uint8_t> /*out*/) { return 0; }

  // The pixel-map atom with its head and padding, for copying into a new clip; empty if there is none.
  virtual std::vector<uint8_t> readPixelMapAtom() { return {}; }
};

}  // namespace k7z
