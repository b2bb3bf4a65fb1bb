/*
 * Reduces the weights to a coarse grid of lit cells and turns that grid into rectangles. The cells
 * are scanned one after the other, and each lit one is widened by the margin, snapped back to the
 * grid and merged into the list. The list is free of overlaps before and after each merge, so the
 * order of the scan does not affect that promise.
 */
#include "rawproc/dual/highlight_areas.h"

#include <algorithm>
#include <bit>

#include "rawproc/planes/plane_store.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// Which cells hold a weight, row after row.
std::vector<uint32_t> findLitCells(Plane<const float> weights, size_t cellSize, ImageSize grid) {
  std::vector<uint32_t> lit(grid.width * grid.height);
  forEachItem(grid.height, [&](size_t gridRow) {
    for (size_t y = gridRow * cellSize; y < std::min((gridRow + 1) * cellSize, weights.height); ++y) {
      const float* const row = weights.row(y);
      for (size_t cell = 0; cell < grid.width; ++cell) {
        // ORing the bit patterns spares a comparison per pixel. The result is 0 only if every
        // weight in the run is +0.0; a -0.0 would light the cell.
        uint32_t bits = 0;
        for (size_t x = cell * cellSize; x < std::min((cell + 1) * cellSize, weights.width); ++x)
          bits |= std::bit_cast<uint32_t>(row[x]);
        lit[gridRow * grid.width + cell] |= bits;
      }
    }
  });
  return lit;
}

// The area swallows those that it overlaps, and then those that it has grown into.
void addArea(std::vector<Tile>& areas, Tile area) {
  const auto overlaps = [&area](const Tile& other) { return area.sharedWith(other).has_value(); };
  // The search starts over after each merge, because the larger area may now reach a rectangle
  // that was passed before.
  for (auto other = areas.begin(); (other = std::ranges::find_if(areas, overlaps)) != areas.end(); areas.erase(other)) {
    area = {std::min(area.left, other->left), std::min(area.top, other->top), std::max(area.right, other->right),
            std::max(area.bottom, other->bottom)};
  }
  areas.push_back(area);
}

}  // namespace

std::vector<Tile> findHighlightAreas(Plane<const float> weights, size_t margin, size_t cellSize) {
  const ImageSize grid = {ceilDiv(weights.width, cellSize), ceilDiv(weights.height, cellSize)};
  const std::vector<uint32_t> lit = findLitCells(weights, cellSize, grid);
  std::vector<Tile> areas;
  for (size_t i = 0; i < lit.size(); ++i) {
    if (!lit[i]) continue;
    const size_t left = i % grid.width * cellSize, top = i / grid.width * cellSize;
    Tile area = Tile{left, top, left + cellSize, top + cellSize}.grown(margin, sizeOf(weights));
    // Snapping moves an edge only outwards: with cells of 64 and a margin of 10, a cell at 128
    // starts at 118, then at 64.
    area.left -= area.left % cellSize;
    area.top -= area.top % cellSize;
    addArea(areas, area);
  }
  return areas;
}

}  // namespace k7z
