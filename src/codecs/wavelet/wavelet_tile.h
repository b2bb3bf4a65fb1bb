// The layout of a wavelet tile: a header, then the levels from the coarsest, each cut into chunks. Chunk n of a level
// has one segment for each of the four planes, with block n (1024 coefficients in raster order) of the level's bands.
// Every segment brings its own code tables, so any one can be decoded alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace k7z::wavelet {

constexpr size_t kPlaneCount = 4;
constexpr size_t kBlockSize = 1024;

struct WaveletTileHeader {
  int width = 0;  // Of each plane, at full resolution.
  int height = 0;
  int levels = 0;
  int scaleMode = 0;  // A sample of 1.0 is 2^(28 - scaleMode).
  std::array<uint16_t, 22> quantisers{};
  uint32_t stepCode = 0;
};

struct WaveletBand {
  size_t width = 0;
  size_t height = 0;
  uint32_t scale = 0;  // Half the quantiser's step.

  size_t size() const { return width * height; }
};

struct WaveletSegment {
  size_t offset = 0;  // In the tile's data.
  size_t length = 0;  // Bytes, all inside the data.
};

struct WaveletLevel {
  enum Band : size_t { LL = 0, HL = 0, LH = 1, HH = 2 };

  size_t width = 0;  // Of the picture that this level completes.
  size_t height = 0;
  std::vector<WaveletBand> bands;  // LL at level 0; HL, LH and HH at the others.
  std::vector<std::array<WaveletSegment, kPlaneCount>> chunks;
};

struct WaveletTile {
  std::span<const uint8_t> data;
  std::vector<WaveletLevel> levels;  // From the coarsest to the last that is decoded.
};

// Nothing if the data is too short or names a scale mode that does not exist.
std::optional<WaveletTileHeader> readWaveletTileHeader(std::span<const uint8_t> data);

// Lays out all levels but the `discard` finest (0 to header.levels), which are not looked at, and finds their segments.
// Nothing if there are more than five, one is under 3 samples either way, or a chunk is out of place or cut short.
std::optional<WaveletTile> parseWaveletTile(std::span<const uint8_t> data, const WaveletTileHeader& header,
                                            int discard);

}  // namespace k7z::wavelet
