#pragma once

#include <k7z/base.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "color/lut/lut_registry.h"
#include "container/clip_file_set.h"
#include "container/format/k7z_format.h"
#include "metadata/clip_info.h"
#include "metadata/metadata_store.h"
#include "runtime/byte_buffer.h"
#include "runtime/clip_mutex.h"

namespace k7z {

constexpr VideoStream streamOfTrack(uint64_t exposureTrack) {
  return exposureTrack == 0 ? VideoStream::A : VideoStream::B;
}

// One open recording: its files, its header and its metadata. Work that outlives the host's handle shares it.
//
// Frames, blocks and items are counted from 0 here, and from 1 in ClipFileSet. Header values and totals never change
// once the clip is loaded, so any thread may ask for them; each read takes globalClipMutex, and answers 0 on failure.
class ClipReader {
 public:
  // Null unless the path holds a clip with at least one frame, and its files and the .cube file that its header
  // names, if that is there, can be read.
  static std::shared_ptr<ClipReader> createAndOpen(const std::string& path);

  const ClipInfo& info() const { return info_; }
  const MetadataStore& metadata() const { return store_; }
  const ClipFileSet& files() const { return files_; }

  // Runs `use` on the files under globalClipMutex, which is not recursive.
  template <class Use>
  auto withFiles(Use&& use) {
    const std::lock_guard lock(globalClipMutex());
    return use(files_);
  }

  uint32_t width() const { return info_.recording.width; }
  uint32_t height() const { return info_.recording.height; }
  uint64_t frameCount() const { return files_.videoFrameCount(); }
  float playbackFrameRate() const;
  // Only while the clip is being loaded. Nothing changes if the timecodes cannot count at that rate.
  bool setFrameRate(uint32_t numerator, uint32_t denominator);

  bool isDualExposure() const { return store_.getInt("hdr_mode") == 2; }
  bool hasExtendedHighlights() const { return info_.look.exposureMode == 3; }
  // The lowest ColorVersionCode that the clip allows.
  int32_t colorGeneration() const;
  // How many other calibrations this host may give the clip in a trim.
  uint32_t colorScienceSetCount() const;

  size_t trackCount() const { return std::min<size_t>(info_.recording.extraTrackCount, kMaxExtraTracks); }
  uint32_t trackKind(size_t track) const { return info_.recording.trackValueA[track]; }
  uint32_t trackTypeCode(size_t track) const { return info_.recording.trackValueB[track]; }
  std::optional<size_t> findTrack(TrackKind kind, uint32_t typeCode) const;
  uint64_t trackItemCount(size_t track) const { return files_.trackItemCount(track); }
  // With its headers, which readTrackItem leaves out.
  size_t trackItemSize(size_t track, uint64_t item) const { return files_.trackItemSize(track, item + 1); }

  // Frames and blocks are counted within their file here. A frame too small to hold a picture has size 0.
  std::optional<FileRange> frameByteRange(size_t file, VideoStream stream, uint64_t frame);
  std::optional<FileRange> audioBlockByteRange(size_t file, uint64_t block);

  // These two want room for the clip's largest item or block, whichever one they read, and answer bytes.
  size_t readTrackItem(size_t track, uint64_t item, MutableByteSpan out);
  size_t readAudioBlock(uint64_t block, MutableByteSpan out);
  // Answers samples of each channel.
  uint64_t readAudioSamples(uint64_t first, uint64_t count, MutableByteSpan out);
  // The frame's codec input, as ClipFileSet::readCodestream builds it.
  size_t readFrameForDecode(VideoStream stream, uint64_t frame, MutableByteSpan out, uint32_t outputLevel,
                            MetadataStore& store, ClipInfo& frameInfo);
  // The payload of the frame's atom.
  size_t readRawFrame(VideoStream stream, uint64_t frame, MutableByteSpan out);

  ApiStatus readFrameMetadata(uint64_t frame, MetadataStore& store, MetadataStore* external, bool* externalChanged);
  ApiStatus verifyFrame(uint64_t frame);
  void releaseCache();

 private:
  ApiStatus verifyStream(VideoStream stream, uint64_t frame);

  ClipFileSet files_;
  ClipInfo info_;
  MetadataStore store_;
  HeldLut userLut_;  // The header's "3d_lut", whose handle info_ gives.
};

}  // namespace k7z
