/*
 * Fills the borders around planes in place, by repeating the edge or by reflection. Both are the
 * same two loops with a different inward step: 0 stays on the edge sample, 1 walks into the plane.
 * The borders must already be part of the plane's storage, since the loops write at negative
 * columns and rows.
 */
#include "rawproc/planes/bayer_planes.h"

#include <algorithm>

namespace k7z {
namespace {

// In both, the sample k steps outside an edge becomes the one k * inwardStep steps inside it.

void fillBorderColumns(const SamplePlane& plane, ptrdiff_t border, ptrdiff_t inwardStep) {
  const ptrdiff_t last = static_cast<ptrdiff_t>(plane.width) - 1;
  for (size_t y = 0; y < plane.height; ++y) {
    uint16_t* const row = plane.row(y);
    for (ptrdiff_t k = 1; k <= border; ++k) {
      // With a width of 4 and a step of 1, column -1 takes column 1 and column 4 takes column 2.
      // The limit keeps the source inside a small plane: with a width of 2, column -3 takes column
      // 1.
      const ptrdiff_t inward = std::min(k * inwardStep, last);
      row[-k] = row[inward];
      row[last + k] = row[last - inward];
    }
  }
}

void fillBorderRows(const SamplePlane& plane, ptrdiff_t border, ptrdiff_t inwardStep) {
  const ptrdiff_t last = static_cast<ptrdiff_t>(plane.height) - 1;
  const auto copyRow = [&](ptrdiff_t from, ptrdiff_t to) {
    // Copies the side borders along with the row, which is what fills the corners. The border
    // columns therefore have to be filled before the rows.
    std::copy_n(plane.row(from) - border, plane.width + 2 * border, plane.row(to) - border);
  };
  for (ptrdiff_t k = 1; k <= border; ++k) {
    const ptrdiff_t inward = std::min(k * inwardStep, last);
    copyRow(inward, -k);
    copyRow(last - inward, last + k);
  }
}

void fillBorders(const BayerPlanes& planes, size_t border, ptrdiff_t inwardStep, bool withColumns) {
  forEachItem(4, [&](size_t i) {
    if (withColumns) fillBorderColumns(planes.all()[i], static_cast<ptrdiff_t>(border), inwardStep);
    fillBorderRows(planes.all()[i], static_cast<ptrdiff_t>(border), inwardStep);
  });
}

}  // namespace

BayerPlanes BayerPlanes::withBorder(size_t border) const {
  const auto grow = [border](const SamplePlane& plane) {
    // The window starts inside the border, at a negative corner, and grows by two borders: with a
    // border of 2, a width of 100 becomes 104.
    const ptrdiff_t corner = -static_cast<ptrdiff_t>(border);
    return plane.window(corner, corner, plane.width + 2 * border, plane.height + 2 * border);
  };
  return {grow(r), grow(g1), grow(b), grow(g2)};
}

void replicatePlaneEdges(const BayerPlanes& planes, size_t border, bool withColumns) {
  fillBorders(planes, border, 0, withColumns);
}

void replicateEdges(const SamplePlane& plane, size_t border) {
  fillBorderColumns(plane, static_cast<ptrdiff_t>(border), 0);
  fillBorderRows(plane, static_cast<ptrdiff_t>(border), 0);
}

void mirrorPlaneBorders(const BayerPlanes& planes, size_t border) { fillBorders(planes, border, 1, true); }

}  // namespace k7z
