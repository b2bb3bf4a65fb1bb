// The table at the head of a frame part. It cuts the frame into one to three vertical strips, the tiles, each coded
// with margins that overlap its neighbours and that the sinks drop.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/codec_kind.h"

namespace k7z {

// One tile. Positions, margins and sizes are in plane samples: half the mosaic samples that the table stores.
struct TileEntry {
  static constexpr size_t kMaxValues = 9;

  int32_t x = 0;  // First coded column.
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t right = 0;
  int32_t width = 0;  // Decoded size, margins included; the back-end fills it.
  int32_t height = 0;
  int32_t index = 0;                          // 0 is the leftmost tile.
  std::array<uint32_t, kMaxValues> values{};  // Wavelet and DCT parts: the table's values, plane after plane.
  std::span<const uint8_t> data;              // The tile's bytes, never empty, wholly inside the part.
};

struct TileTable {
  CodecKind codecKind = CODEC_INVALID;
  int32_t planesPerTile = 4;  // 1 or 4.
  int32_t frameWidth = 0;     // Mosaic samples; 0 for a bare code-stream.
  int32_t frameHeight = 0;
  bool flipHorizontal = false;
  bool flipVertical = false;
  int32_t firstTileLeftMargin = 0;
  std::vector<TileEntry> tiles;  // Left to right; the first has x = 0.
};

// Nothing if the table is malformed or claims more bytes than the part has. A bare code-stream is one tile without
// margins. The entries point into the part.
std::optional<TileTable> parseTileTable(std::span<const uint8_t> part);

// Finds how many wavelet levels, at most maxLevels, must be discarded to bring the source size down to the wanted one
// (all of them if no count gives that size), and rescales the entry's x, margins and size to match. The entry's width
// and height must hold the tile's full size. The new x is negative if the tile starts inside the first tile's left
// margin. Nothing if maxLevels is negative.
std::optional<int> computeResolutionDiscard(TileEntry& entry, int maxLevels, int32_t firstTileLeftMargin,
                                            int64_t sourceWidth, int64_t sourceHeight, int64_t wantedWidth,
                                            int64_t wantedHeight);

}  // namespace k7z
