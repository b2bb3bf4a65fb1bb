#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "container/media_file.h"
#include "container/movie_media_file.h"
#include "metadata/timecode.h"
#include "runtime/byte_buffer.h"

namespace k7z {

class FrameVisitor;
class SegmentName;
struct VideoFrame;

// The audio sample, at 48 kHz, with which frame n (from 0) starts.
uint64_t audioSamplesAtFrame(const ClipInfo& info, uint64_t n);

// Enough for the codec input of a frame atom of that size, at any output level.
uint64_t codecInputCapacityFor(uint64_t frameSize);

// The files of one open clip: the numbered segments of a K7Z recording, or one movie file.
//
// Frames, audio blocks and track items are counted from 1 over the whole clip, and tracks from 0. Every query answers
// 0, false or nothing for a bad number and while no clip is open. Not thread-safe: callers hold the global clip mutex.
class ClipFileSet {
 public:
  struct SegmentSummary {
    std::string path;
    uint64_t videoFrameCount = 0;
    uint64_t audioBlockCount = 0;
  };

  // Opens the file and the matching segments on either side of it, and describes the clip in `info` and `store`,
  // which must be fresh. A file that is no K7Z clip is tried as a movie if there is a `movieOpener`. A segment file
  // that is there but cannot be opened or read whole fails the open with OPEN_READ_FAILED.
  OpenResult open(const std::string& path, ClipInfo& info, MetadataStore& store, const MovieOpener& movieOpener = {});
  void reset();
  // Closes the operating system's files. Each is opened again when it is next read.
  void releaseHandles();

  ClipKind kind() const { return segments_.empty() ? CLIP_KIND_NONE : segments_.front().mediaFile->kind(); }
  // The file that the clip was opened by, as it was opened (ClipFileInfo::path). Every other file of the clip is found
  // from it, so on disk, where it is absolute, they are the same files from any current folder. Empty while no clip is
  // open.
  const std::string& path() const { return path_; }
  size_t segmentCount() const { return segments_.size(); }
  std::optional<SegmentSummary> segmentName(size_t segment) const;
  // Here frames and blocks are counted from 0 within their segment.
  std::optional<FileRange> frameLocation(size_t segment, VideoStream stream, uint64_t frame) const;
  std::optional<FileRange> audioBlockLocation(size_t segment, uint64_t block) const;

  uint64_t videoFrameCount() const { return totals_.videoFrames; }
  uint64_t audioBlockCount() const { return totals_.audioBlocks; }
  uint64_t totalAudioSamples() const { return totals_.audioSamples; }
  uint64_t trackItemCount(size_t track) const;
  size_t maxAudioBlockSize() const { return totals_.largestAudioBlock; }
  size_t maxTrackItemSize() const { return totals_.largestTrackItem; }
  // Enough for the codec input of any frame.
  size_t videoBufferSize() const;
  // Enough for that, and for any audio block or track item.
  size_t readBufferSize() const;

  std::optional<std::string> edgeTimecode(uint64_t n) const;
  std::optional<std::string> absoluteTimecode(uint64_t n) const;
  std::optional<TimecodeParts> absoluteTimecodeParts(uint64_t n) const;
  // Makes both timecodes count at another rate, or neither.
  bool setTimecodeRate(uint32_t numerator, uint32_t denominator);
  bool timecodeCountsEveryFrame() const;

  // Builds the codec input of frame n in `out` and answers its length. `frameInfo`, which must be fresh, and `store`,
  // which may be null, receive the frame's own values. `outputLevel` is 0 for the CPU; see kGpuOutputLevel.
  size_t readCodestream(VideoStream stream, uint64_t n, std::span<uint8_t> out, uint32_t outputLevel,
                        ClipInfo& frameInfo, MetadataStore* store);
  // The same into a buffer of the set's own, which the next such call overwrites. Empty on failure.
  std::span<const uint8_t> readCodestreamToScratch(VideoStream stream, uint64_t n, ClipInfo& frameInfo,
                                                   MetadataStore* store);
  // These two read only the beginning of the frame, as far as the format allows.
  bool readFrameMetadata(uint64_t n, MetadataStore& store, MetadataStore* externalSettings = nullptr);
  bool readFrameInfo(uint64_t n, ClipInfo& frameInfo, VideoStream stream = VideoStream::A);
  // K7Z only. Copies as much of the frame atom's payload as fits and answers the size of the whole payload.
  size_t readRawFrame(VideoStream stream, uint64_t n, std::span<uint8_t> out);

  AudioFormat audioFormat() const;
  float audioChannelValue(uint32_t channel) const;
  // The samples of block n; answers bytes.
  size_t readAudioBlock(uint64_t n, std::span<uint8_t> out);
  // K7Z only. The payload of its atom, that is the block header and the samples; answers bytes.
  size_t readRawAudioBlock(uint64_t n, std::span<uint8_t> out);
  // Reads `count` samples of every channel from `position` (from 0) on, interleaved as 32-bit words, and answers how
  // many the clip still had. 0 if `out` is too small for those.
  uint64_t readAudioSamples(uint64_t position, uint64_t count, std::span<uint8_t> out, uint32_t channels);

  // The size of the item's atom, and its data without any header.
  size_t trackItemSize(size_t track, uint64_t n) const;
  size_t readTrackItem(size_t track, uint64_t n, std::span<uint8_t> out);

  // The first segment's pixel-map atom with its head and padding; empty if there is none.
  std::vector<uint8_t> readPixelMapAtom();

 private:
  struct ClipSegment {
    std::unique_ptr<MediaFile> mediaFile;
    ClipFileInfo info;
  };

  struct Totals {
    uint64_t videoFrames = 0;
    uint64_t audioBlocks = 0;
    uint64_t audioSamples = 0;
    std::array<uint64_t, kMaxExtraTracks> trackItems{};
    uint64_t largestVideoFrame = 0;
    uint64_t largestAudioBlock = 0;
    uint64_t largestTrackItem = 0;
  };

  // A frame, block or item as its own file counts it.
  struct Located {
    MediaFile* file = nullptr;
    uint64_t n = 0;
  };

  // clip_file_set_open.cpp
  OpenResult openK7ZSegments(const std::string& path, ClipInfo& info, MetadataStore& store);
  // False if a segment that is there could not be read.
  bool openNeighbours(const SegmentName& name);
  std::optional<ClipSegment> openNeighbour(const std::optional<std::string>& path, const PixelMap& knownMap,
                                           bool& failed) const;
  void addSegmentTotals(const ClipFileInfo& file);
  bool adoptSegments(ClipInfo& info);
  bool describeK7ZClip(ClipInfo& info, MetadataStore& store);
  bool decodeFirstFrame(ClipInfo& info, MetadataStore& store);
  uint64_t countDroppedFrames() const;
  void startTimecodes(const std::string& edge, const std::string& absolute, uint64_t rate, bool strict);
  void setStartTimecodeKeys(MetadataStore& store) const;
  void trimSurplusAudio(ClipInfo& info);
  bool readAudioHeader(ClipInfo& info, MetadataStore& store);
  bool describeTracks(ClipInfo& info, MetadataStore& store) const;
  void deriveShutterMetadata(ClipInfo& info, MetadataStore& store);

  // clip_file_set_movie.cpp
  OpenResult openMovieFile(const std::string& path, ClipInfo& info, MetadataStore& store, const MovieOpener& opener);
  OpenResult adoptMovieFile(ClipInfo& info, MetadataStore& store);

  // clip_file_set.cpp
  template <typename CountOf>
  Located locate(uint64_t n, CountOf countOf) const;
  Located locateK7ZFrame(uint64_t n) const;
  Located locateAudioBlock(uint64_t n) const;
  Located locateTrackItem(size_t track, uint64_t n) const;
  bool hasFrame(uint64_t n) const { return n >= 1 && n <= totals_.videoFrames; }
  std::optional<VideoFrame> loadFrame(VideoStream stream, uint64_t n);
  bool decodeFrameItems(uint64_t n, VideoStream stream, const FrameVisitor& visitor);

  std::vector<ClipSegment> segments_;  // by rising number
  std::string path_;                   // path()
  MovieMediaFile* movie_ = nullptr;    // the only segment, if that is a movie
  Totals totals_;
  int64_t frameHeaderReadSize_ = -1;  // where the read of a movie frame starts
  Timecode edgeTimecode_;
  Timecode absoluteTimecode_;
  // Uninitialised, so the pages that no read reaches cost nothing.
  ByteBuffer readBuffer_;
  ByteBuffer scratchBuffer_;
};

}  // namespace k7z
