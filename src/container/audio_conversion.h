// From audio words as a clip stores them to the big-endian words that a host receives.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/byte_buffer.h"

namespace k7z {

struct AudioFormatBytes {
  bool audioByteSwap = false;      // The stored words are little-endian.
  bool audio24In32 = false;        // Integer samples fill the low three bytes of their words, not the top three.
  bool audioChannelGains = false;  // The samples are floats, and each channel has a gain.
};

// Whole decibels, rounded down and limited to -50..50.
int32_t gainToDecibels(float gain);

// In place. Floats are scaled by `levels` (decibels, one for each channel) and become 32-bit integers; with no levels
// they stay floats. Integer audio takes no levels.
void convertAudioSamples(MutableByteSpan words, const AudioFormatBytes& format, std::span<const int32_t> levels);

}  // namespace k7z
