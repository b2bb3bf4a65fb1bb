/*
 * Tells which header versions can be written, and builds a new clip's format from the description
 * of an existing one. Sound is a second step: it reads the header word and frame rate that the
 * first has set.
 */
#include "container/write/clip_format.h"

#include "container/format/k7z_format.h"

namespace k7z {

// Version 5.0 stores parts of its frames in the camera's own byte order.
bool ClipFormat::isWritableVersion(uint16_t version) {
  return version >= kVersion4 && version <= 0x6FF && version != kVersion5;
}

ClipFormat ClipFormat::like(const ClipInfo& source) {
  const ClipRecordingInfo& recording = source.recording;
  return {.version = source.headerVersion,
          .codecKind = recording.codecKind,
          .width = recording.width,
          .height = recording.height,
          .frameRate = {recording.frameRateNumerator, recording.frameRateDenominator},
          .headerWord = recording.headerWord};
}

void ClipFormat::addAudioLike(const ClipInfo& source, uint32_t channelMask) {
  audio.channelMask = channelMask;
  audio.descriptorFlags = 0x20 | (source.audioFlagA ? 0x80 : 0) | (source.audioFlagB ? 0x40 : 0);
  audio.sampleRateMultiple = headerWord / kAudioSampleRate;
  // With a header word of 48000 and a rate of 24000/1001 this gives 2002; a remainder is dropped.
  if (frameRate.numerator != 0)
    audio.samplesPerFrame = static_cast<uint32_t>(uint64_t{frameRate.denominator} * headerWord / frameRate.numerator);
}

}  // namespace k7z
