#pragma once

#include <vector>

#include "rawproc/image_source.h"

namespace k7z {

// A separable blur of a mask, cut off one sample beyond sigma. The edges mirror without repeating the last sample.
// The output is another plane than the input, of the same size.
class GaussianBlurJob {
 public:
  // Tiles are blurred in strips, whose rows stay in the first-level cache.
  static constexpr size_t kStripWidth = 64;

  // A sigma below 0.0001 copies.
  explicit GaussianBlurJob(float sigma);

  // Writes one tile of the output. Many threads may call it at once. Throws std::bad_alloc.
  void blurTile(Plane<const float> in, const Tile& tile, Plane<float> out) const;

  // The whole plane, on all cores. False unless it finished.
  [[nodiscard]] bool blur(Plane<const float> in, Plane<float> out) const;

 private:
  void blurStrip(Plane<const float> in, const Tile& strip, Plane<float> out) const;

  std::vector<float> taps_;
};

}  // namespace k7z
