/*
 * Solves for the constants of the two tone curves once, in the constructors, so that evaluating
 * them is cheap. LookToneCurve takes the value and slope of its ParametricLog at the join and fits
 * the parabola to them.
 */
#include "color/vym2/parametric_log.h"

#include <cmath>
#include <numbers>

#include "color/math/transfer_functions.h"

namespace k7z {
namespace {

// log2(1 / 0.18): this many stops above mid grey is exactly 1. With 2 stops white would be 0.72.
constexpr float kStopsFromGreyToOne = 2.473931f;
constexpr float kJoin = 0.19f;
constexpr float kLookGamma = 0.6406656f;

}  // namespace

// Both conditions together give (0.18 a + 1)^3 = white a + 1, a quadratic in a.
ParametricLog::ParametricLog(float stops)
    : stops_(stops),
      white_(kMidGrey * std::exp2(stops)),
      gain_((std::sqrt((0.54f - white_) * -0.023328f + 0.00944784f) - 0.0972f) / 0.011664f),
      scale_(1 / (3 * std::log10(kMidGrey * gain_ + 1))) {}

// Below 0 it follows the tangent at 0, where the logarithm is 0 as well, so value and slope both
// carry on.
float ParametricLog::encode(float x) const { return x < 0 ? x * slope(0) : scale_ * std::log10(gain_ * x + 1); }

float ParametricLog::decode(float y) const { return y < 0 ? y / slope(0) : (std::pow(10.0f, y / scale_) - 1) / gain_; }

float ParametricLog::slope(float x) const { return gain_ * scale_ * std::numbers::log10e_v<float> / (gain_ * x + 1); }

float ParametricLog::decodeUpToWhite(float y) const {
  if (stops_ < kStopsFromGreyToOne) return y;
  return y >= 1 ? white_ : decode(y);
}

// upperPart reads log_, which is initialized first because it is declared first.
LookToneCurve::LookToneCurve(float stops) : log_(stops), joinValue_(upperPart(kJoin)) {
  // The chain rule on encode(x)^(1 / kLookGamma).
  const float joinSlope = log_.slope(kJoin) / kLookGamma * std::pow(log_.encode(kJoin), 1 / kLookGamma - 1);
  // From two conditions at the join: the parabola has the value joinValue_ and the slope joinSlope
  // there.
  bendStart_ = (kJoin * joinSlope + kJoin - 2 * joinValue_) / (joinSlope - 1);
  curvature_ = (joinSlope - 1) / (2 * (kJoin - bendStart_));
}

float LookToneCurve::upperPart(float x) const { return std::pow(log_.encode(x), 1 / kLookGamma); }

float LookToneCurve::forward(float x) const {
  if (x > kJoin) return upperPart(x);
  return x < bendStart_ ? x : x + curvature_ * (x - bendStart_) * (x - bendStart_);
}

float LookToneCurve::inverse(float y) const {
  if (y > joinValue_) return log_.decode(std::pow(y, kLookGamma));
  const float rise = y - bendStart_;
  // The root of curvature d^2 + d = rise, in the form that does not divide by the curvature or
  // cancel digits when it is small.
  return rise < 0 ? y : bendStart_ + 2 * rise / (1 + std::sqrt(1 + 4 * curvature_ * rise));
}

}  // namespace k7z
