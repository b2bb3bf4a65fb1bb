// The coefficient rows of one level of one plane, decoded as they are asked for. Only the few blocks that hold the
// current row are kept, so a plane of any height is decoded inside the cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/wavelet/wavelet_tile.h"
#include "runtime/buffer_pool.h"

namespace k7z::wavelet {

class BandRows {
 public:
  BandRows(const WaveletTile& tile, size_t level, size_t plane);

  // Makes `row` the current row of every band that has it. Rows must ascend, and may be skipped. Throws
  // StreamError if a segment is damaged.
  void advanceTo(size_t row);

  const int32_t* currentRow(size_t band) const {
    return blocks_.data() + band * bandStride_ + (row_ * level_.bands[band].width - firstChunk_ * kBlockSize);
  }

 private:
  void dropChunksBefore(size_t chunk);

  std::span<const uint8_t> data_;
  const WaveletLevel& level_;
  size_t plane_;
  size_t bandStride_;
  PooledArray<int32_t> blocks_;  // For each band, its blocks of the chunks firstChunk_ .. endChunk_ - 1.
  size_t firstChunk_ = 0;
  size_t endChunk_ = 0;
  size_t row_ = 0;
};

}  // namespace k7z::wavelet
