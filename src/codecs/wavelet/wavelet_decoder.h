// Decodes one plane of a wavelet tile row by row, from any row on. Each level pulls rows from the next coarser one and
// from its own bands, and holds only four, so no plane is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codecs/wavelet/band_rows.h"

namespace k7z::wavelet {

// Construction and nextRow() throw StreamError on a damaged segment.
class WaveletDecoder {
 public:
  // Delivers the picture that `level` completes. The tile must outlive the decoder.
  WaveletDecoder(const WaveletTile& tile, size_t level, size_t plane, size_t firstRow);

  // A row of fixed-point samples, valid until the next call. There must be a row left.
  const int32_t* nextRow();

 private:
  struct RowPair {
    int32_t* even = nullptr;
    int32_t* odd = nullptr;  // High-pass until the even rows on both sides are known.
  };

  void synthesiseHighRow(int32_t* out);
  void fetchPair(size_t pair);

  size_t width_;
  size_t height_;
  size_t row_;  // The next to deliver.
  BandRows bands_;
  std::unique_ptr<WaveletDecoder> coarser_;  // Null at level 0, which is the low band alone.
  PooledArray<int32_t> rows_;
  RowPair current_;
  RowPair next_;
};

}  // namespace k7z::wavelet
