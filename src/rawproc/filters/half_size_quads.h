// The half-size reconstruction of colour versions 1 to 3: each quad becomes one pixel, through 7x7 kernels over the
// mosaic that are centred on its G1 site.
#pragma once

#include "rawproc/filters/gaussian.h"
#include "rawproc/image_source.h"
#include "rawproc/planes/bayer_planes.h"

namespace k7z {

// At the size of the planes, which have a filled border of 2. Red and blue come out as they go in: plain, or as
// differences.
class HalfSizeQuadFilter final : public ImageSource {
 public:
  // Only green is sharpened. `scale` multiplies all three channels: 16 takes 12-bit planes to 16 bits.
  HalfSizeQuadFilter(const BayerPlanes& planes, float sharpenAmount, float scale);

  void readTile(const Tile& tile, RowReceiver receive) const override;

 private:
  void filterHalfSizeQuads(const RowSpan& span, RowBuffer<uint16_t>& out) const;

  BayerPlanes planes_;
  SquareKernel<7> plain_;
  SquareKernel<7> sharpening_;
  float scale_;
};

}  // namespace k7z
