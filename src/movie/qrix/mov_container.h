#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "container/media_file.h"
#include "movie/index/movie_file.h"
#include "movie/qrix/mov_clip_header.h"
#include "movie/qrix/qrix_frame.h"

namespace k7z {

// One of the cameras' movie files, boiled down to a header, a list of frames and a list of audio chunks. Frames and
// chunks are counted from 1. For one thread at a time.
class MovContainer {
 public:
  struct Frame {
    FrameTagRecord tags;
    uint32_t payloadLength;
  };

  // False if the file cannot be read, is of another brand, or has a video track that the cameras did not write.
  bool open(const std::string& path);
  void reset();
  // Whether a read of the file failed although the file holds the bytes, since it was opened.
  bool readFailed() const { return movieFile_.source().readFailed(); }
  // The file that is open (FileHandle::name).
  const std::string& path() const { return movieFile_.source().name(); }

  const MovClipHeader& header() const { return header_; }
  // Both lie wholly inside the file.
  std::optional<FileRange> frameLocation(uint64_t n) const;
  std::optional<FileRange> audioChunkLocation(uint64_t n) const;

  // Both fetch the frame's boxes `readSize` bytes at a time, and answer nothing if they are damaged.
  std::optional<FrameTagRecord> readFrameTagBoxes(uint64_t n, uint64_t readSize);
  // Also copies the coded payload to the start of `payload`, and answers nothing if it does not fit there.
  std::optional<Frame> readFrameBoxes(uint64_t n, std::span<uint8_t> payload, uint64_t readSize);

  // Reads from `offset` in the chunk until it ends or `destination` is full. Answers the bytes read, 0 on failure.
  uint64_t readAudioChunk(uint64_t n, uint64_t offset, std::span<uint8_t> destination);

  // Whether the timecode track has a sample inside the file.
  bool hasTimecodeSample() const;
  // The frame number that the timecode starts at. Nothing if there is no sample or it could not be read.
  std::optional<uint32_t> readTimecodeSample();

 private:
  bool buildMovIndex();
  BoxReader frameReader(uint64_t n, uint64_t readSize);

  MovieFile movieFile_;
  MovClipHeader header_;
  std::vector<FileRange> frames_;  // The samples of all tracks: the cameras put the video track first.
  std::vector<FileRange> audioChunks_;
};

}  // namespace k7z
