#pragma once

#include <k7z/base.h>

#include <vector>

#include "container/audio_conversion.h"
#include "decode/clip/clip_reader.h"

namespace k7z {

// What a read does with float audio.
struct AudioLevels {
  bool ungained = false;                // The floats stay floats.
  const int32_t* hostLevels = nullptr;  // Decibels for each channel, in place of the clip's own.
};

// A clip's audio as a host reads it.
class ClipAudio {
 public:
  explicit ClipAudio(ClipReader& reader);

  uint32_t audioChannelCount() const { return channelCount_; }
  // Both are 0 unless the channel holds float audio.
  float audioChannelGain(uint64_t channel) const;
  int32_t audioChannelGainDb(uint64_t channel) const;

  // `size` and `count` are the host's, to check, read and set.
  ApiStatus readAudioBlock(uint64_t block, void* buffer, uint64_t* size, const AudioLevels& levels) const;
  ApiStatus readAudioSamples(uint64_t first, uint64_t* count, void* buffer, uint64_t bufferSize,
                             const AudioLevels& levels) const;

 private:
  bool hasLevel(uint64_t channel) const { return channel < channelCount_ && channel < channelLevels_.size(); }
  ApiStatus checkRead(const void* buffer, const AudioLevels& levels) const;
  ApiStatus convert(MutableByteSpan words, const AudioLevels& levels) const;

  ClipReader& reader_;
  AudioFormatBytes format_;
  uint32_t channelCount_;               // As the host is told: at most 4.
  uint32_t storedChannelCount_;         // As the file interleaves them, which may be more.
  std::vector<int32_t> channelLevels_;  // For each stored channel of float audio.
};

}  // namespace k7z
