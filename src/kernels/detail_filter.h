// The detail control of colour version 5: a 3x3 filter on lightness, for the pixels that the block's ranges select.
#pragma once

#include <array>

#include "kernels/paint_rows.h"

namespace k7z {

// Works down one tile, and keeps only the three rows that the filter spans.
class DetailFilter {
 public:
  // For a picture of the given size. The block's filterMode is not DETAIL_FILTER_OFF, and it outlives the filter.
  DetailFilter(const GradeParameterBlock& block, size_t width, size_t height)
      : block_(block), width_(width), height_(height) {}

  // Takes the tile's next row of hue, saturation and lightness. Rows reach one pixel beyond the tile on every side, as
  // far as the picture does.
  void push(const PaintRow& row);

  // Gives the filtered pixels of out.span, which lies in the row before the last one pushed, or in the picture's last.
  void filter(PaintRow& out) const;

 private:
  // Element 0 of each channel is the pixel to the left of the row's first.
  using Line = RowBuffer<int32_t>;

  const int32_t* lightnessOfRow(ptrdiff_t y) const;
  bool mirrors() const { return block_.filterMode == DETAIL_FILTER_EXTENDED; }

  const GradeParameterBlock& block_;
  size_t width_;
  size_t height_;
  size_t firstColumn_ = 0;
  std::array<Line, 3> lines_{};  // By row number, modulo 3.
};

}  // namespace k7z
