/*
 * Feeds the sampled spline straight into the half-float table, whose ascending fill is the order
 * that the curve's cursor needs.
 */
#include "color/math/user_curve.h"

#include <cmath>

#include "color/math/sampled_curve.h"

namespace k7z {

UserCurve::UserCurve(const CurvePoints& curve) : table_(sampleBSpline(curve.points, /*samplesPerUnit=*/4097)) {}

bool UserCurve::isIdentity(const CurvePoints& curve) {
  // Compares x with y and not with the stock points, as a spline steered by diagonal points stays
  // on the diagonal.
  return std::ranges::all_of(curve.points,
                             [](const ControlPoint& point) { return std::abs(point.x - point.y) <= 1e-5f; });
}

}  // namespace k7z
