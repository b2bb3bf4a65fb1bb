// A camera whose colour can be worked out on paper: its three channels see X, Y and Z, weakened by fixed gains.
#pragma once

#include "support/scenes.h"

namespace k7z::test {

inline constexpr Light kXyzCameraGains = {1.5, 1, 1.25};
inline constexpr double kXyzCameraBlack = 1024;  // In 16-bit codes.

// The camera's codes above black for a grey under a light of this CIE 1931 chromaticity.
Light greyUnder(double x, double y, double greenCode = 4000);

// A one-frame clip of sensor 16 with that calibration. The scene gives codes above black, not light.
ClipDescription clipOfCameraCodes(const Scene& codes, uint32_t width = 256, uint32_t height = 128);

inline ClipDescription clipOfCameraCodes(const Light& codes) {
  return clipOfCameraCodes([&](double, double) { return codes; });
}

}  // namespace k7z::test
