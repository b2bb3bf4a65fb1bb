// A tone curve steered by five control points.
#pragma once

#include <k7z/processing.h>

#include "color/math/half_float.h"

namespace k7z {

// A uniform cubic B-spline, which passes through the first and last point and near the others. Beyond the ends it
// goes on straight. It is evaluated once for every half float, so applying it costs one load.
class UserCurve {
 public:
  explicit UserCurve(const CurvePoints& curve);

  float apply(float x) const { return table_.lookup(x); }

  // Whether every point lies within 1e-5 of the diagonal.
  static bool isIdentity(const CurvePoints& curve);

 private:
  HalfFloatTable table_;
};

}  // namespace k7z
