// The output tables of colour version 3. The curves are chained through half floats, each lookup truncating its
// argument to one, so a table has steps of up to a thousandth of its input.
#pragma once

#include <vector>

#include "color/math/half_float.h"
#include "color/settings/curve_build_params.h"
#include "color/tables/lut_set.h"

namespace k7z {

// What a gamma code changes in the exposure and in the highlight knee.
struct CurveParameters {
  float exposureOffset = 0;  // In stops.
  float shadowScale = 1;
  float white = 1;  // The light that the curve takes to 1.
  bool hasKnee = true;
};

CurveParameters curveParametersOf(int32_t gammaCode);

// From the matrix's output, as a fraction of 65535, to the light that the curves take.
struct CurveExposure {
  float gain = 1;        // Of what lies above black.
  float shadowLift = 0;  // Where black then goes.
  float headroom = 0;    // In stops: how far the highlight knee reaches above white.
};

// The Hermite curve from (0, 0) to (1, 1) whose slope at both ends is 1 - contrast / 1.5, and straight beyond them.
HalfFloatTable buildContrastCurve(float contrast);

// Exposure, highlight knee, transfer curve, contrast, the luma curve, each channel's curve, and its lift, gamma and
// gain. The entries are limited to 0..1, or with params.toneMapFlag scaled into the legal range of video.
OutputTables buildChannelTables(const CurveBuildParams& params, const CurveExposure& exposure);

// The flat linear output: from a code to the half float of its distance from black, times `gain` if it is above.
std::shared_ptr<const HalfOutputTable> buildLinearHalfTable(float gain);

// The way back, by half code. NaN gives 0.
std::vector<uint16_t> buildHalfToCodeTable(float gain);

}  // namespace k7z
