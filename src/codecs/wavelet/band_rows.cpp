/*
 * Keeps a sliding window of decoded chunks over the bands of one level. advanceTo finds the span
 * of coefficients that the row covers in the bands that have it, drops the chunks before that span
 * and decodes up to its end. A chunk covers the same coefficient numbers in each band, so one pair
 * of chunk numbers serves them all.
 */
#include "codecs/wavelet/band_rows.h"

#include <algorithm>

#include "codecs/stream_error.h"
#include "codecs/wavelet/wavelet_entropy.h"
#include "runtime/numbers.h"

namespace k7z::wavelet {
namespace {

// A row needs the blocks from its start in the narrowest band to its end in the widest. At an odd width those bands
// drift apart by a coefficient a row.
size_t coefficientsToKeep(const WaveletLevel& level) {
  const auto [narrowest, widest] = std::ranges::minmax(level.bands, {}, &WaveletBand::width);
  const size_t drift = (widest.width - narrowest.width) * level.bands.front().height;
  // The extra block is for a row that begins inside a block.
  return roundUp(widest.width + drift, kBlockSize) + kBlockSize;
}

}  // namespace

BandRows::BandRows(const WaveletTile& tile, size_t level, size_t plane)
    : data_(tile.data),
      level_(tile.levels[level]),
      plane_(plane),
      bandStride_(coefficientsToKeep(level_)),
      blocks_(bandStride_ * level_.bands.size()) {}

void BandRows::advanceTo(size_t row) {
  row_ = row;
  size_t begin = SIZE_MAX;
  size_t end = 0;
  for (const WaveletBand& band : level_.bands) {
    if (row >= band.height) continue;
    begin = std::min(begin, row * band.width);
    end = std::max(end, (row + 1) * band.width);
  }
  if (end <= endChunk_ * kBlockSize) return;

  // Dropping comes first, as it makes room for the blocks decoded next. If the skipped rows reach
  // past endChunk_, nothing is moved and the chunks between are not decoded.
  dropChunksBefore(begin / kBlockSize);
  for (; endChunk_ * kBlockSize < end; ++endChunk_) {
    int32_t* block = blocks_.data() + (endChunk_ - firstChunk_) * kBlockSize;
    require(decodeSegment(data_, level_, endChunk_, plane_, block, bandStride_), "a segment is damaged");
  }
}

void BandRows::dropChunksBefore(size_t chunk) {
  if (chunk > firstChunk_ && chunk < endChunk_) {
    for (size_t band = 0; band < level_.bands.size(); ++band) {
      int32_t* blocks = blocks_.data() + band * bandStride_;
      std::copy(blocks + (chunk - firstChunk_) * kBlockSize, blocks + (endChunk_ - firstChunk_) * kBlockSize, blocks);
    }
  }
  firstChunk_ = chunk;
  endChunk_ = std::max(endChunk_, chunk);
}

}  // namespace k7z::wavelet
