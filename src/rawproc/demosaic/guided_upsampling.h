// The full-size reconstruction of colour versions 1 to 3. A smoothed 12-bit green is the guide; each channel of a pixel
// is then the mean of that colour's samples in its 5x5 window, weighted by distance and by likeness in the guide.
#pragma once

#include <cstdint>

#include "rawproc/image_source.h"
#include "rawproc/planes/bayer_planes.h"
#include "rawproc/planes/inter_plane.h"

namespace k7z {

// 16-bit samples at twice the size of the planes. Red and blue come out as they go in: plain, or as differences.
class GuidedUpsampling final : public ImageSource {
 public:
  // The planes have a filled border this wide.
  static constexpr size_t kPlaneBorder = 2;

  // The greater `strength` is, the less a pixel takes from the far side of an edge.
  GuidedUpsampling(const BayerPlanes& planes, SampleDepth depth, float strength);

  // Makes the tile's own piece of the guide as it goes.
  void readTile(const Tile& tile, RowReceiver receive) const override;

  // Writes the whole guide, on all cores, for the planes with their border: `guide` has twice that size.
  // False if memory ran out.
  [[nodiscard]] bool interpolateFullGreen(const SamplePlane& guide) const;

 private:
  BayerPlanes planes_;
  SampleDepth depth_;
  float strength_;
};

}  // namespace k7z
