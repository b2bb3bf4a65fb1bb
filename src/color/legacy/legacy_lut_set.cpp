/*
 * Turns settings into a matrix on 16-bit codes and the tables that follow it. Each LutSet builder
 * normalizes its settings, derives the curve parameters and gets the colour matrix. For version 3,
 * buildColorV3Matrix scales that matrix down and hands the lost gain to exposureOf, so that the
 * tables can restore it; matrix and exposure therefore belong together. buildHalfFloatOutputCurves
 * uses the same steps twice, once for a neutral flat picture and once for the look, and joins the
 * two.
 */
#include "color/legacy/legacy_lut_set.h"

#include <cmath>

#include "color/legacy/color_matrix.h"
#include "color/legacy/gamma_curves.h"
#include "color/legacy/tone_curve.h"
#include "color/settings/iso.h"

namespace k7z {
namespace {

// In 16-bit codes.
constexpr float kBlackCode = 50 * 16;
// Clip levels have 1 as their largest channel, so that channel clips at this code and the others
// below it.
constexpr float kClipCode = 65300;

// What the flat linear output multiplies by, so that its mid grey is that of the scene.
constexpr float kFlatGain = 1.6457143f;

// Normalizing comes first, since the conversion needs the effective codes it returns. The builders
// take their settings by value, so the caller's own stay as they were.
CurveBuildParams paramsOf(ProcessingSettings& settings) {
  const EffectiveCodes codes = settings.normalize();
  return toCurveBuildParams(settings, codes);
}

// Sensor black is a 12-bit level, hence the 16. The black that comes out agrees with kBlackOffset:
// 800 / 65535 and 50 / 4095 are both about 0.0122.
AffineMatrix aroundBlack(const Matrix3& matrix, const CurveBuildParams& params) {
  return withBlackAndPedestal(matrix, params.sensorBlackLevel * 16, kBlackCode);
}

// `matrixLoss` is what the matrix has been scaled down by.
CurveExposure exposureOf(const CurveBuildParams& p, float matrixLoss) {
  const CurveParameters curve = curveParametersOf(p.output.gammaCurve);
  float ratedStops = 0, stops = 0;
  if (p.output.gammaCurve == GAMMA_LINEAR) {
    matrixLoss = 1;  // The output is the matrix's own.
  } else {
    ratedStops = p.vesk + p.brightness / 10 +
                 isoStopsFromReference(static_cast<int32_t>(p.referenceIso), static_cast<int32_t>(p.iso));
    stops = ratedStops + (p.exposure + curve.exposureOffset);
  }
  // Both branches give 1 at 0 stops and grow away from it: 2 stops up and 2 stops down each give
  // 2.
  const float shadowGain = stops > 0 ? std::exp2(stops / 2) : 1 - stops / 2;
  // With no shadow setting the lift is 50 / 4095, which is kBlackOffset. The headroom counts the
  // rated stops but not the exposure setting, and the limit of 1 keeps it from going below 0.
  return {.gain = std::exp2(stops) * matrixLoss,
          .shadowLift = (p.shadow * curve.shadowScale * 100 * shadowGain + 50) / 4095,
          .headroom = std::log2(std::max(std::exp2(ratedStops) * matrixLoss, 1.0f))};
}

OutputTables rampTables() {
  auto ramp = std::make_shared<ChannelTable>();
  for (size_t code = 0; code < kCodeCount; ++code) (*ramp)[code] = static_cast<float>(code) / 65535;
  return {ramp, ramp, ramp};
}

}  // namespace

std::optional<LutSet> buildLegacyLutSet(ProcessingSettings settings) {
  const CurveBuildParams params = paramsOf(settings);
  const auto color = buildLegacyColorMatrix(params);
  // The curve fills only the first 4096 entries of this table, and all three channels point to the
  // same one.
  auto tone = std::make_shared<ChannelTable>();
  if (!color || !buildLegacyToneCurve(params, std::span(*tone).first<kLegacyToneCurveSize>())) return std::nullopt;

  const bool ramp = params.output.gammaCurve == kGammaRamp;
  const float stops = ramp ? 0 : stopsBetween(320, static_cast<int32_t>(params.iso)) + params.exposure;
  LutSet set;
  // Ungraded samples are scaled by the exposure too, through the identity matrix; only the ramp
  // goes without.
  set.matrix = aroundBlack((params.gradeEnabled ? color->matrix : Matrix3::identity()) * std::exp2(stops), params);
  set.clipLevels = color->clipLevels * kClipCode;
  set.outputTables = {tone, tone, tone};
  return set;
}

std::optional<ColorV3Matrix> buildColorV3Matrix(const CurveBuildParams& params) {
  const auto color = buildLegacyColorMatrix(params);
  if (!color) return std::nullopt;
  Matrix3 matrix = Matrix3::identity();
  float loss = 1;
  if (params.gradeEnabled) {
    // The tables end at full scale, so the matrix makes room for the channel that has the most gain.
    const float mostGain = color->clipLevels.map([](float level) { return level > 0 ? 1 / level : 1; }).max();
    // Clip levels of 0.5, 1 and 0.8 give a mostGain of 2: the matrix is halved here, and the loss
    // of 2 goes into the gain of the tables. What limitMatrixGain takes off is added to the loss
    // in the same way.
    matrix = color->matrix * (1 / mostGain);
    loss = mostGain / limitMatrixGain(matrix);
  }
  const CurveExposure exposure = exposureOf(params, loss);
  if (!isFinite(Vec3{exposure.gain, exposure.shadowLift, exposure.headroom})) return std::nullopt;
  return ColorV3Matrix{aroundBlack(matrix, params), color->clipLevels, exposure};
}

std::optional<LutSet> buildColorV3LutSet(ProcessingSettings settings) {
  CurveBuildParams params = paramsOf(settings);
  const int32_t gamma = params.output.gammaCurve;
  // As GAMMA_LINEAR the ramp gets no ISO or exposure stops. `gamma` keeps the code that was asked
  // for, and the choice of tables below depends on it.
  if (gamma == kGammaRamp) params.output.gammaCurve = GAMMA_LINEAR;
  const auto color = buildColorV3Matrix(params);
  if (!color) return std::nullopt;

  LutSet set;
  set.matrix = color->matrix;
  set.clipLevels = color->clipLevels * kClipCode;
  if (gamma == kGammaFlatLinear) {
    set.outputTable16 = buildLinearHalfTable(color->exposure.gain * kFlatGain);
    return set;
  }
  set.outputTables = gamma == kGammaRamp ? rampTables() : buildChannelTables(params, color->exposure);
  if (!params.gradeEnabled) set.matrix.offset = {};  // The samples come out with their own black level.
  return set;
}

std::optional<HalfFloatOutputCurves> buildHalfFloatOutputCurves(CurveBuildParams params) {
  // The look may be one of version 4, whose newest space gives way here as it does at version 3.
  if (params.output.colorSpace == COLOR_SPACE_P3_D65) params.output.colorSpace = COLOR_SPACE_REC709;
  // The same sensor and white balance as the look, but none of its grading. kGammaScene makes the
  // ISO count, which GAMMA_LINEAR would not.
  const auto neutral = buildColorV3Matrix({.monochrome = params.monochrome,
                                           .colorVersion = params.colorVersion,
                                           .output = {.gammaCurve = kGammaScene, .colorSpace = COLOR_SPACE_LOOK_B},
                                           .kelvin = params.kelvin,
                                           .tint = params.tint,
                                           .referenceIso = params.referenceIso,
                                           .colorMatchMatrix = params.colorMatchMatrix,
                                           .colorScience = params.colorScience,
                                           .calibrationKey = params.calibrationKey});
  const auto look = buildColorV3Matrix(params);
  if (!neutral || !look) return std::nullopt;

  // This must be the gain that buildColorV3LutSet gives the flat linear table, or the look would
  // be read at the wrong exposure.
  const std::vector<uint16_t> codes = buildHalfToCodeTable(neutral->exposure.gain * kFlatGain);
  const OutputTables tables = buildChannelTables(params, look->exposure);
  HalfFloatOutputCurves curves;
  for (size_t c = 0; c < 3; ++c) {
    curves[c].resize(codes.size());
    // Each half goes back to its 16-bit code, and that code picks the entry of the look's table.
    std::ranges::transform(codes, curves[c].begin(), [&](uint16_t code) { return floatToHalf((*tables[c])[code]); });
  }
  return curves;
}

}  // namespace k7z
