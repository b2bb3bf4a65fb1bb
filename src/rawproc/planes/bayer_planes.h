// The four half-size planes of a colour frame. In the mosaic each quad is   G1 R
//                                                                           B  G2
#pragma once

#include <array>

#include "rawproc/planes/plane_store.h"

namespace k7z {

// Also the order of an image's channels.
enum SiteColor : size_t { kRed, kGreen, kBlue };

constexpr SiteColor colorOfSite(ptrdiff_t column, ptrdiff_t row) {
  return ((column ^ row) & 1) == 0 ? kGreen : row & 1 ? kBlue : kRed;
}

struct BayerPlanes {
  // The first four planes of the store, without their borders.
  static BayerPlanes of(const PlaneStore& store) { return {store[0], store[1], store[2], store[3]}; }

  size_t width() const { return r.width; }
  size_t height() const { return r.height; }

  std::array<SamplePlane, 4> all() const { return {r, g1, b, g2}; }

  // The plane that holds the sites of a mosaic column and row; only their parities count.
  const SamplePlane& ofSite(ptrdiff_t column, ptrdiff_t row) const {
    return row & 1 ? (column & 1 ? g2 : b) : (column & 1 ? r : g1);
  }

  // The same planes, taking in `border` samples on every side.
  BayerPlanes withBorder(size_t border) const;

  SamplePlane r, g1, b, g2;
};

// Fills each plane's border with the nearest sample of the plane. Without withColumns, those beside the plane are
// taken as filled already.
void replicatePlaneEdges(const BayerPlanes& planes, size_t border, bool withColumns);

// The same for any one plane.
void replicateEdges(const SamplePlane& plane, size_t border);

// Fills each plane's border by reflection about the first and last row and column, which are not repeated. A plane
// that is too small for that repeats its far edge.
void mirrorPlaneBorders(const BayerPlanes& planes, size_t border);

}  // namespace k7z
