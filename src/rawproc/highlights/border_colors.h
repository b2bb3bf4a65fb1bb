#pragma once

#include <vector>

#include "kernels/linear_rows.h"
#include "rawproc/planes/work_plane.h"

namespace k7z {

// The colour around the clipped areas of an image: the sums of the unclipped pixels that touch a clipped one, on a
// coarse grid, blurred. Only the ratios between the channels mean anything.
class BorderColors {
 public:
  // The cells are squares, and this many span the image. A narrower image has no grid.
  static constexpr size_t kColumns = 128;

  // `clipped` is 1 at the clipped pixels and 0 at the others. Works on all cores. Throws std::bad_alloc.
  BorderColors(const RgbPlanes& samples, SampleForm form, Plane<const uint8_t> clipped);

  // The sums along a row of the image lie `share` of the way from `above` to `below`.
  struct Row {
    std::array<const float*, 3> above;
    std::array<const float*, 3> below;
    float share;
  };
  Row row(const RowSpan& span) const;

  // Of whole cells.
  size_t cellCount() const { return (grid_.width - 1) * (grid_.height - 1); }

 private:
  // A pixel's place between two rows or columns of the grid.
  struct Between {
    size_t first;
    size_t second;
    float share;
  };
  Between locate(size_t pixel, size_t gridLength) const;

  void collectBorders(size_t gridRow, const RgbPlanes& samples, SampleForm form, Plane<const uint8_t> clipped,
                      Vec3* sums) const;
  std::vector<float> blurWeights() const;
  void blurAndStretch(const std::vector<Vec3>& sums);

  ImageSize size_;
  size_t cellSize_;
  ImageSize grid_;
  RgbWorkPlanes<float> rows_;  // One for each row of the grid, interpolated to the width of the image.
};

}  // namespace k7z
