// Blends two images band by band, as Laplacian pyramids under the Gaussian pyramid of a mask, so that no seam shows.
#pragma once

#include <vector>

#include "rawproc/image_source.h"
#include "rawproc/planes/work_plane.h"

namespace k7z {

// The most levels that an image of this size is split into: 0 below 4 pixels a side, then one more for each doubling.
int pyramidLevelLimit(ImageSize size);

// `first` where the mask is 0 and `second` where it is 1. The coarse levels are blended at once, on all cores, and the
// finest as its tiles are read; so the three inputs, which are of one size, must outlive the blend.
class PyramidBlend final : public ImageSource {
 public:
  // `levels` is brought into 1..pyramidLevelLimit; one level is a plain mask blend. Throws std::bad_alloc.
  PyramidBlend(const RgbPlanes& first, const RgbPlanes& second, Plane<const float> mask, int levels);

  void readTile(const Tile& tile, RowReceiver receive) const override;

  // What a level adds to the first image needs only the difference of the two, which spares a pyramid. Once a level is
  // blended, `first` holds its result less the first image, and `second` the second image less the first.
  struct Level {
    explicit Level(ImageSize size);

    WorkPlane<float> store;  // All seven planes, one below the other.
    std::array<Plane<float>, 3> first;
    std::array<Plane<float>, 3> second;
    Plane<float> mask;
  };

 private:
  RgbPlanes first_;
  RgbPlanes second_;
  Plane<const float> mask_;
  std::vector<Level> coarse_;  // From half size down.
};

}  // namespace k7z
