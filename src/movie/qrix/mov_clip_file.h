#pragma once

#include <memory>

#include "container/movie_media_file.h"

namespace k7z {

class MovContainer;
struct MovClipHeader;

// A movie file as the only segment of a clip. Both kinds of movie hold the same frames; they differ in their defaults.
class MovClipFile final : public MovieMediaFile {
 public:
  MovClipFile();
  ~MovClipFile() override;

  ClipKind kind() const override { return kind_; }
  // OPEN_OK, OPEN_READ_FAILED if a read of the file failed, else OPEN_BAD_FILE: a movie never opens with what a read
  // that failed would have given. Audio in a format that clips cannot have is no failure: the clip has none. A
  // timecode sample that cannot be read fails the open, where a movie without one starts at one hour.
  OpenResult open(const std::string& path, ClipFileInfo& info, MetadataStore& store) override;
  void close() override;

  void applyHeader(ClipInfo& info, MetadataStore& store) override;
  std::optional<FileRange> videoFrameLocation(uint64_t n) const override;
  bool readFrameMetadata(uint64_t n, uint64_t limit, ClipInfo& info, MetadataStore& store) override;
  size_t readFramePrefixed(uint64_t n, std::span<uint8_t> out, ClipInfo& info, MetadataStore& store) override;

  AudioFormat audioFormat() const override { return audioFormat_; }
  float audioChannelValue(uint32_t channel) const override;
  std::optional<FileRange> audioBlockLocation(uint64_t n) const override;
  // Float samples keep the file's byte order, which ClipFileInfo::audioFlagHigh tells.
  size_t readAudioSamples(uint64_t n, std::span<uint8_t> out) override;
  // `start` and the size of `out` must be multiples of 4.
  size_t readAudioRange(uint64_t n, uint64_t start, std::span<uint8_t> out) override;

 private:
  const MovClipHeader& header() const;
  bool describeVideo(ClipFileInfo& info) const;
  bool describeAudio(ClipFileInfo& info, MetadataStore& store);
  bool describeStartTimes(ClipFileInfo& info, MetadataStore& store);
  size_t storedSampleSize() const { return audioFormat_ == AUDIO_FORMAT_FLOAT32 ? 4 : 3; }

  std::unique_ptr<MovContainer> container_;  // Never null; it has no frames and no audio while the file is closed.
  ClipKind kind_ = CLIP_KIND_NONE;
  AudioFormat audioFormat_ = AUDIO_FORMAT_INT24;
};

// The MovieOpener.
std::unique_ptr<MovieMediaFile> makeMovClipFile();

}  // namespace k7z
