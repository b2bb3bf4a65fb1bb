/*
 * Lists the slices of all tiles when opened, then decodes them by their place in that list,
 * turning exceptions into false.
 */
#include "codecs/tile_decoder.h"

namespace k7z {

bool TileDecoder::open(TileTable table, OutputJob& job, std::span<uint16_t> blockScaleOut) {
  if ((table.flipHorizontal || table.flipVertical) && !supportsFlip()) return false;
  table_ = std::move(table);
  for (TileEntry& entry : table_.tiles) {
    const int sliceCount = initTile(entry, job, blockScaleOut);
    if (sliceCount <= 0) return false;
    // Tiles of 3 and 2 slices become jobs 0 to 4, where job 3 is slice 0 of the second tile.
    for (int number = 0; number < sliceCount; ++number) slices_.push_back({entry.index, number});
  }
  return true;
}

bool TileDecoder::decodeJob(FrameSink& sink, const OutputJob& job, int n) {
  if (n < 0 || n >= jobCount()) return false;
  const Slice slice = slices_[static_cast<size_t>(n)];
  try {
    return decodeSlice(sink, job, table_.tiles[static_cast<size_t>(slice.tile)], slice.number);
  } catch (...) {
    return false;
  }
}

}  // namespace k7z
