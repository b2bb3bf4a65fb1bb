#pragma once

#include <k7z/writing.h>

#include <memory>
#include <optional>
#include <string>

#include "container/write/clip_writer.h"

namespace k7z {

constexpr bool isReelOrClipNumber(int64_t number) { return number >= 1 && number <= 999; }

struct NewClip {
  std::string folder;
  int32_t reelNumber = 0;
  int32_t clipNumber = 0;
  ByteSpan headerAtom;
  bool withAudio = false;
  ByteSpan pixelMapAtom{};
  ByteSpan sideFile{};
  std::string sideFileName{};  // not trusted
  uint64_t segmentSizeLimit = 0;
};

// Turns a camera's atoms into a clip folder of its own, named as the camera would name it.
//
// Each buffer begins with one atom, and may go on with its padding. None is kept or changed.
class ClipFileWriter {
 public:
  // Fills `writer` if the answer is CLIP_WRITER_CREATED, and empties it otherwise.
  static ClipWriterStatus create(std::unique_ptr<ClipFileWriter>& writer, const NewClip& clip);
  // Destroys the writer, if there is one. False if its clip could not be given its indexes and trailer.
  [[nodiscard]] static bool finish(std::unique_ptr<ClipFileWriter>& writer);

  ClipFileWriter(std::string path, ClipFormat format, int64_t channelCount)
      : writer_(std::move(path), std::move(format)), channelCount_(channelCount) {}

  ClipWriterStatus writeVideoFrame(ByteSpan first, std::optional<ByteSpan> second = std::nullopt);
  // Samples are counted for each channel. A count of -1 takes the rest of the block.
  ClipWriterStatus writeAudioBlock(ByteSpan buffer, int32_t firstSample = 0, int32_t sampleCount = -1);
  ClipWriterStatus writeTrackItem(ByteSpan buffer);

 private:
  ClipWriter writer_;
  const int64_t channelCount_;  // 0 for a clip without sound
};

}  // namespace k7z
