// Merges the two exposures of a frame, as Qlog10 codes of equal brightness: the second stands in where the first clips.
#pragma once

#include "rawproc/image_source.h"

namespace k7z {

// Borrows the exposures, which are of one size. Each blend hands its result to a receiver, which can read it tile by
// tile during the call, and answers as the receiver does. Both throw std::bad_alloc.
class DualExposureBlender {
 public:
  using Receiver = FunctionRef<bool(const ImageSource&)>;

  DualExposureBlender(const RgbPlanes& first, const RgbPlanes& second) : first_(first), second_(second) {}

  // By the brightness of each pixel alone. `clipCode` is LutSet::clipCode.
  [[nodiscard]] bool blendSimple(float clipCode, Receiver receive) const;

  // By the first exposure's blend map, without seams, and keeping the trails of highlights that moved.
  [[nodiscard]] bool blendPyramid(Plane<const float> weightPlane, Receiver receive) const;

 private:
  RgbPlanes first_;
  RgbPlanes second_;
};

}  // namespace k7z
