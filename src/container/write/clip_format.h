// What the writers are told about a new clip, and the atoms that they are handed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "container/clip_name.h"
#include "metadata/clip_info.h"
#include "metadata/color_science_sets.h"
#include "runtime/byte_buffer.h"

namespace k7z {

struct FrameRate {
  uint32_t numerator = 0;
  uint32_t denominator = 1;

  bool operator==(const FrameRate&) const = default;
};

struct ExtraTrack {
  uint8_t sourceNumber = 0;  // in the type of the items that arrive; the new clip numbers its tracks without gaps
  uint32_t type = 0;
  uint32_t code = 0;
};

// All 0 for a clip without sound.
struct AudioParameters {
  uint32_t channelMask = 0;  // four bits a channel
  uint8_t descriptorFlags = 0;
  // The steps of the sample clock that atoms carry before version 5.
  uint32_t sampleRateMultiple = 0;
  uint32_t samplesPerFrame = 0;
};

// What all segments of a new clip have in common.
struct ClipFormat {
  // Whether clips of this header version can be copied.
  static bool isWritableVersion(uint16_t version);
  // The format of the clip that `source` describes, without its sound, tracks or pixel map.
  static ClipFormat like(const ClipInfo& source);
  void addAudioLike(const ClipInfo& source, uint32_t channelMask);

  uint16_t version = 0;
  uint32_t codecKind = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  FrameRate frameRate{};
  uint32_t headerWord = 0;  // before version 5: the rate of the sample clock
  AudioParameters audio{};
  std::vector<ExtraTrack> tracks{};
  // Keyed by frame numbers, from 1. They make one more track, after the others.
  std::vector<ClipMarker> markers{};
  std::optional<ClipName> clipName{};                // replaces the names in every frame's items
  std::optional<ColorScienceSet> colorScienceSet{};  // replaces their calibration
  std::vector<uint8_t> pixelMapAtom{};               // with its padding
  uint64_t segmentSizeLimit = 0;                     // from version 5 on; 4 GiB unless it is 4 GiB..16 TiB
  // Whether stream A is always the first atom of each pair handed over, as in a copy of a clip: a frame that would
  // make a header state the other order is then refused. Otherwise the frames' own flags and items tell the streams
  // apart, as a camera's do.
  bool fixedStreamOrder = false;
};

// What runs on from one segment into the next.
struct ClipProgress {
  uint64_t nextVideoFrame = 1;
  uint64_t nextAudioBlock = 1;
  std::array<uint64_t, kMaxExtraTracks> itemsWritten{};
  std::array<uint16_t, kMaxExtraTracks> innerHeaderSizes{};  // 0 until an item has one
  uint64_t sampleClock = 0;
};

// An atom without its padding. Its first 8 bytes are not read: the writer stamps size and type itself.
struct FrameAtom {
  ByteSpan bytes;
  bool dropped = false;
};

struct FrameAtoms {
  bool anyDropped() const { return first.dropped || (second && second->dropped); }

  FrameAtom first;
  std::optional<FrameAtom> second{};  // stream B
  // If not empty, these replace the frame's own.
  std::string absoluteTimecode{};
  std::string edgeTimecode{};
};

// Part of an audio block, in 32-bit words.
struct WordRange {
  static constexpr int64_t kToTheEnd = -1;

  int64_t first = 0;
  int64_t count = kToTheEnd;
};

}  // namespace k7z
