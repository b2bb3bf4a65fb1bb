// The pieces of image rows that travel through the output pipeline. They are short enough to stay in the first-level
// cache from the demosaic to the host's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace k7z {

// The most pixels in one piece.
inline constexpr size_t kMaxRowLength = 512;

// Row functions work in whole vectors, so they may touch this many elements after the last pixel.
inline constexpr size_t kRowSlack = 32;

// Room for a piece of a row, one array to a channel.
template <typename T>
struct RowBuffer {
  static constexpr size_t kCapacity = kMaxRowLength + kRowSlack;

  T* operator[](size_t channel) { return channels[channel]; }
  const T* operator[](size_t channel) const { return channels[channel]; }

  // The three channels, from element `first` on.
  std::array<const T*, 3> from(size_t first) const {
    return {channels[0] + first, channels[1] + first, channels[2] + first};
  }

  alignas(64) T channels[3][kCapacity];
};

// Where a piece lies in its image.
struct RowSpan {
  size_t x = 0;
  size_t y = 0;
  size_t count = 0;  // 1..kMaxRowLength
};

// A piece of a row of 16-bit samples: red, green and blue, or green between two colour differences. Each channel is
// followed by kRowSlack readable samples of no meaning.
struct SampleRow {
  RowSpan span;
  std::array<const uint16_t*, 3> channels{};
};

// A piece of a row of red, green and blue floats, which the stages of a kernel rewrite in turn.
struct RgbRow : RowBuffer<float> {
  RowSpan span;
};

}  // namespace k7z
