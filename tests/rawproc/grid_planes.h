// Grids as the whole-plane stages take and give them.
#pragma once

#include "grid.h"
#include "rawproc/planes/work_plane.h"

namespace k7z::test {

inline RgbGrids rgbGrids(int width, int height, const std::function<double(int x, int y, int c)>& value) {
  const auto channel = [&](int c) { return Grid(width, height, [&](int x, int y) { return value(x, y, c); }); };
  return {channel(0), channel(1), channel(2)};
}

// The slack after each row holds `slack`, which must never show.
template <typename Sample>
WorkPlane<Sample> planeOf(const Grid& grid, Sample slack) {
  WorkPlane<Sample> plane({static_cast<size_t>(grid.width()), static_cast<size_t>(grid.height())});
  // Fills whole strides, samples included; the loops below then overwrite the samples, so the
  // slack survives only past the width.
  std::fill_n(plane.data, plane.stride * plane.height, slack);
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) plane.row(y)[x] = static_cast<Sample>(grid(x, y));
  return plane;
}

// A slack this large swamps any sum that takes in a value from beyond the row.
inline WorkPlane<float> floatPlaneOf(const Grid& grid) { return planeOf(grid, 1e30f); }

// Starts from empty planes and replaces them one by one, so the planes take their size from the
// grids.
inline RgbWorkPlanes<uint16_t> planesOf(const RgbGrids& grids) {
  RgbWorkPlanes<uint16_t> planes({});
  for (size_t c = 0; c < 3; ++c) planes[c] = planeOf<uint16_t>(grids[c], 0xFFFF);
  return planes;
}

// Copies the samples within the width, so the Grid may outlive the plane.
inline Grid gridOf(Plane<const float> plane) {
  return {static_cast<int>(plane.width), static_cast<int>(plane.height), [&](int x, int y) { return plane.row(y)[x]; }};
}

}  // namespace k7z::test
