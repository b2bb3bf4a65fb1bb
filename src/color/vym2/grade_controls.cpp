/*
 * Evaluates the user's grade in two parts: the CDL and saturation as per-pixel arithmetic, the
 * user LUT and curves as one baked lattice. The curves run on a one-dimensional ramp per channel,
 * passing from Qlog10 through rolled-off log and linear light and back to Qlog10.
 */
#include "color/vym2/grade_controls.h"

#include "color/math/chromaticity.h"
#include "color/math/transfer_functions.h"
#include "color/math/user_curve.h"
#include "color/vym2/parametric_log.h"

namespace k7z {
namespace {

// With a neutral of 1, a value of 1.0005 counts as neutral and 1.002 does not.
bool differs(float value, float neutral) { return std::abs(value - neutral) >= 0.001f; }

template <typename Function>
std::vector<float> mapped(std::vector<float> values, Function function) {
  for (float& value : values) value = function(value);
  return values;
}

// The init-capture builds the curve once for the whole vector, not once per value.
std::vector<float> throughCurve(const CurvePoints& points, std::vector<float> values) {
  return mapped(std::move(values), [curve = UserCurve(points)](float x) { return curve.apply(x); });
}

Lut3D bakeCurvesLattice(const GradeCurves& curves, int edge) {
  const bool hasLumaCurve = !UserCurve::isIdentity(curves.luma);
  const bool hasChannelCurves = !std::ranges::all_of(curves.channels, UserCurve::isIdentity);
  // With nothing to bake, returns before the log round trip and its roll-off can alter any code.
  if (!hasLumaCurve && !hasChannelCurves && curves.contrast == 0) return Lut3D(edge);

  std::vector<float> levels =
      mapped(unitRamp(static_cast<size_t>(edge)), [](float code) { return rollOffLogEncode(qlog10Decode(code)); });
  if (hasLumaCurve || hasChannelCurves) levels = throughCurve(curves.luma, std::move(levels));

  // Contrast decodes ten stops of log as if they were more or fewer, which pivots about mid grey.
  const ParametricLog toneLog(std::max(1.5f, curves.contrast * 4 + 10));
  // toneLog spans 10 stops at contrast 0 and 14 at contrast 1. Below a contrast of -2.125 the
  // floor of 1.5 stops holds, which keeps the span positive.
  const std::vector<float> linear =
      mapped(std::move(levels), [&](float level) { return toneLog.decodeUpToWhite(level); });

  // All three channels start from `linear`, so it is copied here and must not be moved from.
  const auto axis = [&](size_t channel) {
    return mapped(hasChannelCurves ? throughCurve(curves.channels[channel], linear) : linear, qlog10Encode);
  };
  return {axis(0), axis(1), axis(2)};
}

}  // namespace

bool GradeControls::hasCdl() const {
  return std::ranges::any_of(
      cdl, [](const LiftGammaGain& c) { return differs(c.lift, 0) || differs(c.gamma, 1) || differs(c.gain, 1); });
}

bool GradeControls::hasSaturation() const { return differs(saturation, 1); }

Matrix3 GradeControls::saturationMatrix() const { return saturationMatrixAroundLuma(kRec709LumaWeights, saturation); }

float GradeControls::applyCdl(size_t channel, float code) const {
  // Binds by position, so this relies on the field order of LiftGammaGain. With offset -0.1, power
  // 2 and slope 1.2, a code of 0.5 becomes 0.5 and then 0.25.
  const auto& [offset, power, slope] = cdl[channel];
  const float value = code * slope + offset;
  // std::pow of a negative base with a fractional exponent is NaN, so such values pass through
  // unpowered.
  return value > 0 ? std::pow(value, power) : value;
}

Lut3D GradeControls::bakeLattice(int edge) const {
  Lut3D lattice = bakeCurvesLattice(curves, edge);
  if (userLut) return composeLut3D(userLut->table, lattice, edge);
  return lattice;
}

}  // namespace k7z
