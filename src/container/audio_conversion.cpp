#include "container/audio_conversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr int32_t kLevelLimit = 50;
constexpr float kFullScale = 2147483520.0f;  // The float just below 2^31.

float factorOfLevel(int32_t level) {
  return level < -kLevelLimit ? 0.0f : std::pow(10.0f, static_cast<float>(std::min(level, kLevelLimit)) / 20);
}

// Replaces each word by convert(its index, the word in big-endian order as a machine word).
template <class Convert>
void transformWords(MutableByteSpan words, bool byteSwapped, Convert convert) {
  for (size_t index = 0; index < words.size() / 4; ++index) {
    const auto stored = readLittleEndian<uint32_t>(&words[4 * index]);
    writeLittleEndian<uint32_t>(&words[4 * index], convert(index, byteSwapped ? byteSwap(stored) : stored));
  }
}

}  // namespace

int32_t gainToDecibels(float gain) {
  return truncateInto(std::floor(20 * std::log10(gain)), -kLevelLimit, kLevelLimit);
}

void convertAudioSamples(MutableByteSpan words, const AudioFormatBytes& format, std::span<const int32_t> levels) {
  if (!format.audioChannelGains || levels.empty()) {
    // The words are big-endian, so in machine order a shift to the right moves a sample up.
    const int shift = format.audio24In32 && !format.audioChannelGains ? 8 : 0;
    transformWords(words, format.audioByteSwap, [&](size_t, uint32_t word) { return word >> shift; });
    return;
  }

  std::vector<float> factors(levels.size());
  std::ranges::transform(levels, factors.begin(), factorOfLevel);
  transformWords(words, format.audioByteSwap, [&](size_t index, uint32_t word) {
    const float sample = std::bit_cast<float>(byteSwap(word)) * factors[index % factors.size()];
    return byteSwap(static_cast<uint32_t>(truncateTo<int32_t>(std::clamp(sample, -1.0f, 1.0f) * kFullScale)));
  });
}

}  // namespace k7z
