/*
 * Bakes exposure, curves and grading into lookup tables. buildChannelTables works out the steps
 * common to the channels once, on a list with one level per half code of 0..1, then gives each
 * channel a copy for its own curve and grade, and resamples that to 16-bit codes. The steps change
 * the list in place, so the order of the calls is the order of the processing. The linear half
 * table and the table back to codes are built apart from this.
 */
#include "color/legacy/channel_tables.h"

#include <cmath>

#include "color/legacy/gamma_curves.h"
#include "color/math/sampled_curve.h"
#include "color/math/transfer_functions.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// The half codes of 0..1, which are all the inputs that an output table can tell apart.
constexpr size_t kUnitHalfCodes = floatToHalf(1.0f) + 1;

// A curve's values at those codes.
using Levels = std::vector<float>;

float inputOf(size_t code) { return static_cast<float>(code) / (kCodeCount - 1); }

// Noise below black is not amplified.
float exposed(float x, float gain) { return x < kBlackOffset ? x - kBlackOffset : (x - kBlackOffset) * gain; }

void passThrough(Levels& levels, const HalfFloatTable& curve) {
  for (float& level : levels) level = curve.lookup(level);
}

// A curve whose points all lie on the diagonal, or that has none, is skipped, which spares a pass
// through a table.
void applyUserCurve(Levels& levels, const CurvePoints& curve) {
  const auto onDiagonal = [](const ControlPoint& point) { return std::abs(point.x - point.y) <= 1e-9f; };
  if (!std::ranges::all_of(curve.points, onDiagonal)) passThrough(levels, buildSplineHalfTable(curve));
}

// Slope 1 up to the fraction `ratio` of white; from there, `top` is squeezed onto white.
HalfFloatTable buildHighlightKnee(float ratio, float white, float top) {
  constexpr float kRounding = 0.05f;
  const float knee = ratio * white, before = knee * (1 - kRounding);
  const auto beyond = [&](float share) {
    return ControlPoint{knee + share * (top - knee), knee + share * (white - knee)};
  };
  // With ratio 0.5, white 1 and top 3 the points are (0, 0), (0.475, 0.475), (0.625, 0.525), (3,
  // 1) and (8, 2). The last continues the upper line beyond white.
  return buildSplineHalfTable({{{0, 0}, {before, before}, beyond(kRounding), {top, white}, beyond(3)}});
}

Levels levelsOfAllChannels(const CurveBuildParams& params, const CurveExposure& exposure) {
  Levels levels(kUnitHalfCodes);
  for (size_t code = 0; code < levels.size(); ++code)
    levels[code] = exposed(halfToFloat(static_cast<uint16_t>(code)), exposure.gain) + exposure.shadowLift;

  if (const CurveParameters curve = curveParametersOf(params.output.gammaCurve); curve.hasKnee) {
    // Never below white, so the knee does not stretch highlights. An offset of 0.7187 and a
    // headroom of 4 give about 26.3, to be squeezed onto a white of 13.54.
    const float top = std::max(std::exp2(exposure.headroom + curve.exposureOffset), curve.white);
    passThrough(levels, buildHighlightKnee(params.highlightKnee, curve.white, top));
  }
  passThrough(levels, buildGammaCurveTable(params));
  passThrough(levels, buildContrastCurve(params.contrast));
  applyUserCurve(levels, params.lumaCurve);
  return levels;
}

void applyLiftGammaGain(Levels& levels, const LiftGammaGain& grade) {
  // A gamma of 0 or less counts as 0.1. Gain comes before lift: 0.5 with gain 1.2, lift 0.04 and
  // gamma 2 gives 0.64, then 0.8.
  const float power = grade.gamma > 0 ? 1 / grade.gamma : 10;
  for (float& level : levels) level = signedPow(level * grade.gain + grade.lift, power);
}

std::shared_ptr<const ChannelTable> resampleChannelTable(const Levels& levels, bool legalRange) {
  auto table = std::make_shared<ChannelTable>();
  for (size_t code = 0; code < kCodeCount; ++code) {
    // The highest input is exactly 1, whose half code is the last index of the list.
    const float level = levels[floatToHalf(inputOf(code))];
    // The comparison also sends NaN to 0.
    const float limited = level > 0 ? std::min(level, 1.0f) : 0;
    (*table)[code] = legalRange ? limited * (219.0f / 255) + 16.0f / 255 : limited;
  }
  return table;
}

}  // namespace

CurveParameters curveParametersOf(int32_t gammaCode) {
  constexpr float kLogOffset = 0.7187139f;
  switch (gammaCode) {
    case GAMMA_ZAVLOGFILM:
    case GAMMA_PRINT_FILM:
    case GAMMA_PRINT_FILM_STEEP: return {.exposureOffset = kLogOffset, .white = 13.539062f};
    case GAMMA_LIN_LOG_FILM: return {.exposureOffset = -3.5261612f - 0.65f, .shadowScale = 0.0275f, .white = 1.000977f};
    case GAMMA_HDR2084:
    case GAMMA_BT1886:
    case GAMMA_QLOG12:
    case GAMMA_ACES_CC:
    case GAMMA_QLOG10: return {.exposureOffset = kLogOffset, .hasKnee = false};
    default: return {};
  }
}

HalfFloatTable buildContrastCurve(float contrast) {
  constexpr size_t kPoints = 1024;
  const ControlPoint tangent{1.5f, 1.5f - contrast};
  std::vector<ControlPoint> samples(kPoints);
  for (size_t i = 0; i < kPoints; ++i) {
    const float m = static_cast<float>(i) / (kPoints - 1);
    // Weights of a cubic Hermite curve from (0, 0) to (1, 1) with the same tangent at both ends.
    // The middle stays at (0.5, 0.5), and contrast 0 gives the diagonal. Contrast 0.75 halves the
    // end slopes: m = 0.25 maps about 0.297 to 0.227.
    const float ofEnd = m * m * (3 - 2 * m), ofTangents = m * (m - 1) * (2 * m - 1);
    samples[i] = {ofEnd + ofTangents * tangent.x, ofEnd + ofTangents * tangent.y};
  }
  const float slope = tangent.y / tangent.x;
  return HalfFloatTable(SampledCurve(std::move(samples), {{0, 0}, slope}, {{1, 1}, slope}));
}

OutputTables buildChannelTables(const CurveBuildParams& params, const CurveExposure& exposure) {
  const Levels common = levelsOfAllChannels(params, exposure);
  const std::array curves{&params.redCurve, &params.greenCurve, &params.blueCurve};
  std::array<Levels, 3> levels{common, common, common};
  OutputTables tables;
  for (size_t c = 0; c < 3; ++c) {
    applyUserCurve(levels[c], *curves[c]);
    applyLiftGammaGain(levels[c], params.liftGammaGain[c]);
    // Compares finished levels with the previous channel only, so blue shares red's table only if
    // green does too.
    const bool asBefore = c > 0 && levels[c] == levels[c - 1];
    tables[c] = asBefore ? tables[c - 1] : resampleChannelTable(levels[c], params.toneMapFlag);
  }
  return tables;
}

std::shared_ptr<const HalfOutputTable> buildLinearHalfTable(float gain) {
  auto table = std::make_shared<HalfOutputTable>();
  for (size_t code = 0; code < kCodeCount; ++code) (*table)[code] = floatToHalf(exposed(inputOf(code), gain));
  return table;
}

std::vector<uint16_t> buildHalfToCodeTable(float gain) {
  // Undoes the exposure of buildLinearHalfTable for the same positive gain, which was not applied
  // below black either.
  return tabulateHalfCodes(
      [=](float x) { return truncateTo<uint16_t>(((x > 0 ? x / gain : x) + kBlackOffset) * 65535); });
}

}  // namespace k7z
