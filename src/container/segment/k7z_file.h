/*
 * Serves the content of one segment file by number, from indexes and an audio layout that open()
 * sets up once. Before a successful open() and after close() the indexes are empty, so lookups by
 * number find nothing.
 */
#pragma once

#include "container/media_file.h"
#include "container/segment/index_store.h"
#include "runtime/binary_file.h"

namespace k7z {

// One K7Z segment file, open for reading.
class K7ZFile final : public MediaFile {
 public:
  ClipKind kind() const override { return CLIP_KIND_K7Z; }
  OpenResult open(const std::string& path, ClipFileInfo& info, MetadataStore& store) override;
  OpenResult open(const std::string& path, ClipFileInfo& info);
  void close() override;
  // Leaves the indexes and the audio layout in place, so reopen() does not have to read them
  // again.
  void releaseHandle() override { file_.releaseHandle(); }
  bool reopen() override { return file_.reopen(); }

  size_t readVideoFrameRange(VideoStream stream, uint64_t n, size_t start, std::span<uint8_t> out) override;
  std::optional<FileRange> videoFrameLocation(uint64_t n) const override;
  std::optional<FileRange> videoFrameLocationB(uint64_t n) const override;

  AudioFormat audioFormat() const override { return AUDIO_FORMAT_INT24; }
  size_t readAudioBlock(uint64_t n, std::span<uint8_t> out) override;
  size_t readAudioSamples(uint64_t n, std::span<uint8_t> out) override;
  size_t readAudioRange(uint64_t n, uint64_t start, std::span<uint8_t> out) override;
  std::optional<FileRange> audioBlockLocation(uint64_t n) const override;
  std::optional<uint64_t> trimAudioEnd(uint64_t samples) override;

  size_t trackItemSize(size_t track, uint64_t n) const override;
  size_t readTrackItem(size_t track, uint64_t n, std::span<uint8_t> out) override;

  std::vector<uint8_t> readPixelMapAtom() override;

 private:
  struct AudioLayout {
    // From the start of the atom to its first sample. Before version 5 the blocks themselves can
    // change it.
    uint64_t blockHeaderSize = 0;
    uint64_t bytesPerSample = 0;  // of all channels
    uint64_t sampleCount = 0;
    // The first and last block may hold fewer samples than they have room for.
    uint64_t firstBlockBytes = 0;
    // With a single block sampleBytes() takes firstBlockBytes instead.
    uint64_t lastBlockBytes = 0;
  };

  // Answers how many bytes were read, which is 0 for an empty range or a failed read.
  size_t readPart(std::optional<FileRange> range, uint64_t start, std::span<uint8_t> out);
  void measureAudio(uint16_t version, uint32_t channels);
  uint64_t readLegacyBlockHeader(uint64_t n);
  void correctChannelCount(ClipFileInfo& info);
  uint64_t storedSampleBytes(uint64_t n) const;
  uint64_t sampleBytes(uint64_t n) const;

  BinaryFile file_;
  SegmentIndexes indexes_;
  AudioLayout audio_;
  bool hasStreamB_ = false;
  // Limits the track calls: a track at or above this number answers 0, even if it has an index.
  size_t trackCount_ = 0;
  uint64_t pixelMapAtomSize_ = 0;
};

}  // namespace k7z
