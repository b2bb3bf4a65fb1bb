/*
 * Checks a host's audio request, lets the clip reader fill the host's buffer with stored words,
 * and converts them there in place. The constructor fixes the format and the levels of float
 * channels, which reads only copy. Two channel counts run side by side: the host is told the one
 * from the channel mask, while the samples read are measured by the file's interleaving.
 */
#include "decode/tracks/clip_audio.h"

#include <algorithm>
#include <bit>

#include "container/format/k7z_format.h"

namespace k7z {

ClipAudio::ClipAudio(ClipReader& reader)
    : reader_(reader),
      format_{.audioByteSwap = reader.info().audioFlagA,
              .audio24In32 = reader.info().audioFlagB,
              .audioChannelGains = reader.metadata().getInt("audio_format") == AUDIO_FORMAT_FLOAT32},
      channelCount_(std::popcount(reader.metadata().getInt("channel_mask") & 0xF)),
      storedChannelCount_(reader.info().audioChannelCount) {
  // Without float audio the list stays empty, so hasLevel fails and both getters give 0.
  if (channelCount_ == 0 || !format_.audioChannelGains) return;
  for (uint32_t channel = 0; channel < storedChannelCount_; ++channel) {
    const float gain = reader.files().audioChannelValue(channel);
    // A gain of 0.5 is entered as the decibels of 2. One of 0 or less has no usable reciprocal and
    // gets 0.
    channelLevels_.push_back(gain > 0 ? gainToDecibels(1 / gain) : 0);
  }
}

float ClipAudio::audioChannelGain(uint64_t channel) const {
  return hasLevel(channel) ? reader_.files().audioChannelValue(static_cast<uint32_t>(channel)) : 0;
}

int32_t ClipAudio::audioChannelGainDb(uint64_t channel) const {
  return hasLevel(channel) ? channelLevels_[channel] : 0;
}

ApiStatus ClipAudio::readAudioBlock(uint64_t block, void* buffer, uint64_t* size, const AudioLevels& levels) const {
  if (const ApiStatus status = checkRead(buffer, levels); status != STATUS_OK) return status;
  if (!size) return STATUS_BAD_BUFFER;
  if (block >= reader_.files().audioBlockCount()) return STATUS_OUT_OF_RANGE;

  const MutableByteSpan out(static_cast<uint8_t*>(buffer), *size);
  *size = reader_.readAudioBlock(block, out);
  return convert(out.first(*size), levels);
}

ApiStatus ClipAudio::readAudioSamples(uint64_t first, uint64_t* count, void* buffer, uint64_t bufferSize,
                                      const AudioLevels& levels) const {
  if (const ApiStatus status = checkRead(buffer, levels); status != STATUS_OK) return status;
  if (!count) return STATUS_INVALID_PARAMETER;
  if (first >= reader_.files().totalAudioSamples() || *count == 0) return STATUS_OUT_OF_RANGE;
  // Dividing keeps a huge count from overflowing a product, and checkRead has already refused a
  // channel count of 0, so the divisor holds at least one channel. With 2 channels told and 4
  // stored, each sample needs 4 words.
  if (*count > bufferSize / (kAudioWordSize * std::max(channelCount_, storedChannelCount_))) return STATUS_BAD_BUFFER;

  const MutableByteSpan out(static_cast<uint8_t*>(buffer), bufferSize);
  *count = reader_.readAudioSamples(first, *count, out);
  return convert(out.first(*count * storedChannelCount_ * kAudioWordSize), levels);
}

ApiStatus ClipAudio::checkRead(const void* buffer, const AudioLevels& levels) const {
  if (channelCount_ == 0 || (levels.hostLevels && !format_.audioChannelGains)) return STATUS_NOT_SUPPORTED;
  if (!buffer) return STATUS_BAD_BUFFER;
  return levels.ungained && !format_.audioChannelGains ? STATUS_NOT_SUPPORTED : STATUS_OK;
}

ApiStatus ClipAudio::convert(MutableByteSpan words, const AudioLevels& levels) const {
  if (words.size() < kAudioWordSize) return STATUS_DECODE_FAILED;
  std::vector<int32_t> applied = levels.ungained ? std::vector<int32_t>() : channelLevels_;
  // Host levels replace only the first channels: with 2 told and 4 stored, the last two keep the
  // clip's. For an ungained read the list is empty and nothing is copied.
  if (levels.hostLevels)
    std::copy_n(levels.hostLevels, std::min<size_t>(channelCount_, applied.size()), applied.begin());
  convertAudioSamples(words, format_, applied);
  return STATUS_OK;
}

}  // namespace k7z
