// The geometry that the wavelet and DCT codecs share: one tile holds all four planes of the whole frame.
#pragma once

#include <optional>

#include "codecs/tile_table.h"

namespace k7z {

struct OutputJob;

// The samples of a tile that a job wants, counted at the reduced size. The window lies inside the tile's size divided
// by 2^reduction and rounded up.
struct FrameWindow {
  int reduction = 0;  // How often the planes are halved.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int slotCount = 0;  // The job reads the sink's row slots below this one.
};

// The entry must hold the coded size, and is rescaled to the reduced one. Nothing unless the tile covers the frame and
// stays within its margins, and the job asks for float rows of the frame's planes halved at most maxReduction times.
std::optional<FrameWindow> findFrameWindow(const TileTable& table, TileEntry& entry, const OutputJob& job,
                                           int maxReduction);

}  // namespace k7z
