// The camera's side of the inter-plane transform.
#pragma once

#include <cmath>

#include "grid.h"

namespace k7z::test {

// The green that the camera predicts at a red, blue or second-green site.
inline double predictedGreen(const Grid& m, int x, int y) {
  const bool firstRow = y < 2, lastRow = y >= m.height() - 2, firstColumn = x < 2, lastColumn = x >= m.width() - 2;
  const auto mean = [](double a, double b, double c, double d) { return std::floor((a + b + c + d) / 4); };
  if (channelOfSite(x, y) == 1) {
    const int right = lastColumn ? x - 1 : x + 1, below = lastRow ? y - 1 : y + 1;
    return mean(m(x - 1, y - 1), m(right, y - 1), m(x - 1, below), m(right, below));
  }
  if (channelOfSite(x, y) == 0) {
    if (firstRow) return std::floor((m(x - 1, y) + m(x, y + 1)) / 2);
    return mean(m(x, y - 1), m(x, y + 1), m(x - 1, y), m(lastRow || lastColumn ? x - 1 : x + 1, y));
  }
  if (lastRow) return std::floor((m(x + 1, y) + m(x, y - 1)) / 2);
  return mean(m(x, y - 1), m(x, y + 1), m(x + 1, y), m(firstRow || firstColumn ? x + 1 : x - 1, y));
}

// The mosaic as it is coded in an inter-plane mode. Halving loses the lowest bit of a difference; later differences
// are taken from what a decoder will have.
inline Grid codeMosaic(const Grid& scene, int mode) {
  Grid coded = scene, decoded = scene;
  const auto code = [&](int firstColumn, int firstRow) {
    for (int y = firstRow; y < scene.height(); y += 2) {
      for (int x = firstColumn; x < scene.width(); x += 2) {
        const double green = predictedGreen(decoded, x, y), half = std::trunc((scene(x, y) - green) / 2);
        coded(x, y) = 32768 + half;
        decoded(x, y) = green + 2 * half;
      }
    }
  };
  if (mode == 2) code(1, 1);
  if (mode >= 1) code(1, 0), code(0, 1);
  return coded;
}

}  // namespace k7z::test
