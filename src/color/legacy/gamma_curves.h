// The transfer curves of the first generation, from linear camera values to output values of nominal range 0..1.
#pragma once

#include "color/math/half_float.h"
#include "color/settings/curve_build_params.h"

namespace k7z {

// Effective gamma codes that no host can ask for.
inline constexpr int32_t kGammaRamp = 101;     // The output table is a straight line.
inline constexpr int32_t kGammaPower = 200;    // x^(1 / gammaFactor).
inline constexpr int32_t kGammaFreeLog = 201;  // Versions 1 and 2: a log curve with gammaFactor codes to a decade.
inline constexpr int32_t kGammaScene = 202;    // No curve; unlike GAMMA_LINEAR, exposure counts.

// Where black lies in the curves' input: at code 50 of 4095.
inline constexpr float kBlackOffset = 50.0f / 4095;

// A spline through the points, as coarsely sampled as colour version 3 has it.
HalfFloatTable buildSplineHalfTable(const CurvePoints& curve);

// Codes of 10-bit print density, as a fraction of 1023 and limited to 0..1.
class PrintDensityCurve {
 public:
  // The gamma code is one of the three GAMMA_PRINT_DENSITY_ codes.
  explicit PrintDensityCurve(const CurveBuildParams& params);

  float operator()(float x) const;

 private:
  float codesPerDecade_ = 300;
  float whiteDecades_;  // The code of white.
  float blackLight_;    // What black is lifted to, with white at 1.
};

// The curve of colour version 3 for params.output.gammaCurve; the identity for a code that has none.
HalfFloatTable buildGammaCurveTable(const CurveBuildParams& params);

}  // namespace k7z
