/*
 * Rebuilds a plane through a chain of decoders, one for each level, in which each pulls low-pass
 * rows from the coarser one. Rows are made in pairs, and next_ runs one pair ahead of current_,
 * because an odd row needs the even row below it. Level 0 has no pairs and hands out its band's
 * rows directly.
 */
#include "codecs/wavelet/wavelet_decoder.h"

#include <utility>

#include "codecs/wavelet/lifting.h"
#include "runtime/numbers.h"

namespace k7z::wavelet {
namespace {

constexpr size_t kRowAlignment = 16;  // Samples: a cache line.

}  // namespace

WaveletDecoder::WaveletDecoder(const WaveletTile& tile, size_t level, size_t plane, size_t firstRow)
    : width_(tile.levels[level].width), height_(tile.levels[level].height), row_(firstRow), bands_(tile, level, plane) {
  if (level == 0) return;

  const size_t stride = roundUp(width_, kRowAlignment);
  rows_ = PooledArray<int32_t>(4 * stride);
  current_ = {rows_.data(), rows_.data() + stride};
  next_ = {rows_.data() + 2 * stride, rows_.data() + 3 * stride};

  // For firstRow = 5 the pair is 2: high-pass row 3 goes to current_.odd, since even row 4 needs
  // it, fetchPair makes rows 4 and 5, and one nextRow() call discards row 4.
  const size_t pair = firstRow / 2;
  coarser_ = std::make_unique<WaveletDecoder>(tile, level - 1, plane, pair);
  if (pair > 0) {
    bands_.advanceTo(pair - 1);
    synthesiseHighRow(current_.odd);
  }
  fetchPair(pair);
  row_ = 2 * pair;
  if (row_ < firstRow) nextRow();
}

const int32_t* WaveletDecoder::nextRow() {
  const size_t row = row_++;
  if (!coarser_) {
    bands_.advanceTo(row);
    return bands_.currentRow(WaveletLevel::LL);
  }
  if (row % 2 != 0) return current_.odd;

  std::swap(current_, next_);
  const bool pairFollows = row + 2 < height_;
  // This has to come before undoPrediction: fetchPair still needs current_.odd as a high-pass row,
  // and the prediction needs the new next_.even.
  if (pairFollows) fetchPair(row / 2 + 1);
  if (row + 1 < height_) undoPrediction(current_.odd, current_.even, pairFollows ? next_.even : nullptr, width_);
  return current_.even;
}

void WaveletDecoder::synthesiseHighRow(int32_t* out) {
  synthesiseRow(bands_.currentRow(WaveletLevel::LH), bands_.currentRow(WaveletLevel::HH), out, width_);
}

// Fills next_ with rows 2 x pair and the one after. current_.odd must hold the high-pass row before them.
void WaveletDecoder::fetchPair(size_t pair) {
  bands_.advanceTo(pair);
  synthesiseRow(coarser_->nextRow(), bands_.currentRow(WaveletLevel::HL), next_.even, width_);
  const bool hasOddRow = 2 * pair + 1 < height_;
  if (hasOddRow) synthesiseHighRow(next_.odd);
  // With 7 rows, pair 3 has row 6 alone, so the high-pass row 5 in current_.odd serves as both
  // neighbours.
  undoUpdate(next_.even, pair > 0 ? current_.odd : nullptr, hasOddRow ? next_.odd : current_.odd, width_);
}

}  // namespace k7z::wavelet
