// The half-size reconstruction of colour versions 4 and 5: each quad becomes one pixel.
#pragma once

#include "rawproc/image_source.h"
#include "rawproc/planes/bayer_planes.h"
#include "rawproc/planes/black_and_gain.h"

namespace k7z {

// Linear red, green and blue at the size of the planes, which hold plain samples and have a filled border of 1.
class HalfSizeReconstruction final : public ImageSource {
 public:
  HalfSizeReconstruction(const BayerPlanes& planes, const BlackAndGain& levels)
      : ImageSource({planes.width(), planes.height()}), planes_(planes), levels_(levels) {}

  void readTile(const Tile& tile, RowReceiver receive) const override;

 private:
  BayerPlanes planes_;
  BlackAndGain levels_;
};

}  // namespace k7z
