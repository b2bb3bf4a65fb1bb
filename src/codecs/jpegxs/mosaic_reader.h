// Decodes a JPEG XS mosaic one row of 2 x 2 cells at a time, in a single pass from the bytes to the samples and in a
// few hundred kilobytes of pooled memory. Threads share a frame by each having a reader of their own on one Codestream.
#pragma once

#include <array>

#include "codecs/jpegxs/coefficient_window.h"
#include "codecs/jpegxs/star_tetrix.h"

namespace k7z::jpegxs {

// In samples. A half-size mosaic may be odd in either direction; its last cells then reach beyond it.
struct MosaicSize {
  int width = 0;
  int height = 0;
};

MosaicSize mosaicSize(const Header& header, Resolution resolution);

// The samples of a row of cells, by their row and then their column in the cell. kRowSlack more are readable after
// each.
using CellRow = std::array<std::array<const uint16_t*, 2>, 2>;

class MosaicReader {
 public:
  MosaicReader(const Codestream& stream, Resolution resolution);
  MosaicReader(const MosaicReader&) = delete;
  MosaicReader& operator=(const MosaicReader&) = delete;

  // The mosaic rows 2y and 2y + 1, valid until the next call. Rows may be read in any order, but a jump costs about as
  // much as a dozen rows in sequence. Throws StreamError, after which the reader is of no more use.
  CellRow read(int y);

 private:
  const Header& header_;
  Resolution resolution_;
  CoefficientWindow window_;
  RowPipeline pipeline_;
  ComponentStages planes_{};
  size_t sampleStride_;
  PooledArray<uint16_t> samples_;
};

}  // namespace k7z::jpegxs
