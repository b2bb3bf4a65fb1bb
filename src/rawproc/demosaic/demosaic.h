// The full-size reconstruction of colour versions 4 and 5. Square law, black and gain and the five passes run fused
// on each tile, and truncate to 16 bits between them as they would if each made whole planes.
#pragma once

#include "rawproc/image_source.h"
#include "rawproc/planes/bayer_planes.h"
#include "rawproc/planes/black_and_gain.h"

namespace k7z {

// Linear red, green and blue at twice the size of the planes.
class DemosaicJob final : public ImageSource {
 public:
  // The planes hold plain samples, and have a mirrored border this wide.
  static constexpr size_t kPlaneBorder = 4;

  // With an apron the image is one quad (2 pixels) larger on every side, for a DarkColorDamper to average over and
  // crop. The last pass does not reach there: the apron's green sites have the red and the blue of their quad.
  DemosaicJob(const BayerPlanes& planes, const BlackAndGain& levels, bool withApron = false);

  void readTile(const Tile& tile, RowReceiver receive) const override;

 private:
  BayerPlanes planes_;
  BlackAndGain levels_;
  int apron_;  // In pixels.
};

}  // namespace k7z
