#pragma once

#include "rawproc/image_source.h"

namespace k7z {

// Two exposures in Qlog10 codes, blended pixel by pixel: the second takes over during the last half stop before the
// first clips, except where it is much the darker, as it is where something moved. Both outlive the blend.
class ThresholdBlend final : public ImageSource {
 public:
  // `clipCode` is where the first exposure clips, 0..1.
  ThresholdBlend(const RgbPlanes& first, const RgbPlanes& second, float clipCode);

  void readTile(const Tile& tile, RowReceiver receive) const override;

 private:
  RgbPlanes first_;
  RgbPlanes second_;
  float low_;  // In 16-bit codes.
  float high_;
};

}  // namespace k7z
