// Near-black colour damping, the last step of a decode with the plane filter on. Where the surroundings of a pixel lie
// less than 6 codes above black, its dominant red or blue is pulled towards its brightness.
#pragma once

#include "rawproc/image_source.h"

namespace k7z {

class DarkColorDamper final : public ImageSource {
 public:
  // How far the brightness is averaged. Pixels nearer than this to an edge of `inner` pass unchanged.
  static constexpr size_t kReach = 2;

  // The result is `inner` without the `crop` pixels along each edge. It reads tiles that are 2 kReach wider
  // than its own.
  DarkColorDamper(const ImageSource& inner, float darkFloor, size_t crop);

  void readTile(const Tile& tile, RowReceiver receive) const override;

 private:
  const ImageSource& inner_;
  float darkFloor_;
  size_t crop_;
};

}  // namespace k7z
