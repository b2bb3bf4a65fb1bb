// Where a lens put each pixel. The corrected pixel at P is the recorded one at centre + (P - centre) x scale, and the
// scale is a polynomial in the distance from the centre.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rawproc/image_source.h"

namespace k7z {

struct LensModel {
  // Distances are in steps of 2^-19 of half the image's diagonal; scales in 2^-25.
  static constexpr double kRadiusUnit = 1 << 19;
  static constexpr double kScaleUnit = 1 << 25;

  // The arguments are OutputJob's lensCentre and lensCoefficients, which come from the file. Empty unless they are
  // finite, every scale lies between 0 and 4, and the corrected picture shows some of the recorded one.
  static std::optional<LensModel> create(ImageSize size, const std::array<float, 2>& centre,
                                         const std::array<float, 4>& coefficients);

  // In percent.
  double distortionAt(int32_t radius) const {
    const double rho = radius / kRadiusUnit;
    return rho * rho * (k2 + rho * (k3 + rho * k4));
  }
  double scaleOf(double distortion) const { return (distortion + 100) * normalisation; }

  // Of a distance in pixels, limited to lastRadius.
  int32_t radiusOf(float distance) const;

  double k4 = 0, k3 = 0, k2 = 0;
  double normalisation = 0;  // 1 / (100 + the distortion that has scale 1)
  double halfDiagonal = 0;   // In pixels, as is the centre.
  float centreX = 0, centreY = 0;
  int32_t lastRadius = 0;  // Of the farthest corner.
  Tile window;             // The part of the recorded image that is used. Beyond it, its edges repeat.
};

}  // namespace k7z
