// The camera colour at a point that a user has picked.
#pragma once

#include "color/math/matrix.h"
#include "decode/clip/clip_reader.h"

namespace k7z {

struct PickedPoint {
  uint64_t frame;
  float x;  // Fractions of the width and the height, from the top left.
  float y;

  // False for NaN too.
  bool liesIn(const ClipReader& clip) const {
    return frame < clip.frameCount() && x >= 0 && x <= 1 && y >= 0 && y <= 1;
  }
};

// The mean of up to 9 x 9 pixels of a quarter-size decode, in 16-bit codes above black. The point lies in the clip.
// Answers STATUS_OUT_OF_MEMORY or STATUS_DECODE_FAILED on failure.
ApiStatus measureCameraColor(ClipReader& clip, const PickedPoint& point, Vec3& color);

}  // namespace k7z
