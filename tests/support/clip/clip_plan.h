#pragma once

#include <algorithm>
#include <string_view>

#include "support/clip/byte_writer.h"
#include "support/clip_builder.h"

namespace k7z::test::clip {

// A description with its defaults settled and its content shared out among the segments.
struct ClipPlan {
  explicit ClipPlan(const ClipDescription& description);

  bool isModern() const { return version >= 0x500; }
  bool hasAudio() const { return audioBlockCount > 0; }
  int streamCount() const { return clip.secondPictures.empty() ? 1 : 2; }
  // 1 or 2: the number that stream A (0) or B (1) has in the file.
  int storedStream(int stream) const { return 1 + (stream ^ (clip.streamsSwapped ? 1 : 0)); }
  size_t segmentOfFrame(size_t frame) const { return frame / framesPerSegment; }
  // An audio block follows the frame during which it starts, and a track item the frame at its share of the clip.
  size_t frameOfAudioBlock(size_t block) const;
  size_t frameOfTrackItem(size_t track, size_t item) const {
    return item * frameCount / clip.tracks[track].items.size();
  }

  std::string fileName(size_t segment) const;
  uint32_t channelMask() const;
  uint8_t sizesPerIndexEntry() const;
  // The 56 bytes that open every atom from version 5 on.
  ByteWriter commonPrefix(size_t segment) const;

  const ClipDescription& clip;
  uint16_t version;
  std::array<uint8_t, 16> clipId{};
  size_t frameCount;
  size_t framesPerSegment;
  size_t segmentCount;
  double samplesPerFrame;
  uint64_t audioSampleCount = 0;
  size_t audioBlockCount = 0;
};

// A type of three letters and a number byte.
inline std::string numbered(std::string_view family, size_t number) {
  return std::string(family) + static_cast<char>(number);
}

inline Bytes makeAtom(std::string_view type, const ByteWriter& payload, uint32_t flags = 0) {
  return ByteWriter().u32((payload.size() + 8) | flags).text(type).bytes(payload.view()).take();
}

}  // namespace k7z::test::clip
