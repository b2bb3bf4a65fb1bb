/*
 * Limits a matrix in place by one common factor, which keeps the ratios between its elements.
 */
#include "color/math/matrix.h"

namespace k7z {

float limitMatrixGain(Matrix3& m) {
  constexpr float kLimit = 7.9f;
  // Starting from the limit makes the factor 1 for a matrix already within it, so nothing is
  // scaled up.
  float largest = kLimit;
  for (const Vec3& row : m)
    for (const float value : {row[0], row[1], row[2], row.sum()}) largest = std::max(largest, std::abs(value));
  const float factor = kLimit / largest;
  m = m * factor;
  return factor;
}

}  // namespace k7z
