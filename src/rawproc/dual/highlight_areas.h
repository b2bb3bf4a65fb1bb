#pragma once

#include <vector>

#include "rawproc/image_source.h"

namespace k7z {

// Rectangles that do not overlap and that hold every pixel within `margin` of one whose weight is not 0. Their left
// and top edges lie at multiples of `cellSize`.
std::vector<Tile> findHighlightAreas(Plane<const float> weights, size_t margin, size_t cellSize);

}  // namespace k7z
