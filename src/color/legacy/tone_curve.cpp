/*
 * Computes the tone curve entry by entry on linear light. transferCurveOf turns the gamma code
 * into a function, and ToneSpline samples a five-point curve once so that each entry needs only a
 * lookup. buildLegacyToneCurve first writes the inputs into the output span and then replaces each
 * with its result, so no second buffer is needed.
 */
#include "color/legacy/tone_curve.h"

#include <cmath>
#include <functional>
#include <vector>

#include "color/legacy/gamma_curves.h"
#include "color/math/sampled_curve.h"
#include "color/math/transfer_functions.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr int32_t kLastEntry = kLegacyToneCurveSize - 1;

// Curves act on values that are encoded with this gamma.
constexpr float kCurveGamma = 2.2f;

float inputOf(size_t entry) { return static_cast<float>(entry) / kLastEntry; }

// The entry at or below x.
size_t entryOf(float x) { return static_cast<size_t>(truncateInto<int32_t>(x * kLastEntry, 0, kLastEntry)); }

// The spline of a five-point curve, on linear light. It reaches its end points, and is level beyond them.
class ToneSpline {
 public:
  explicit ToneSpline(const CurvePoints& curve) : levels_(kLegacyToneCurveSize) {
    const auto& [black, toe, mid, knee, white] = curve.points;
    // A B-spline only approaches its control points. Doubling each end point, with a neighbour
    // 0.001 further out at the same height, pulls the curve onto it.
    const ControlPoint points[] = {{black.x - 0.001f, black.y}, black, black, toe, mid, knee, white, white,
                                   {white.x + 0.001f, white.y}};
    SampledCurve spline = sampleBSpline(points, kLegacyToneCurveSize + 1);
    // A negative level would turn into NaN when the power of 2.2 is taken.
    for (size_t i = 0; i < levels_.size(); ++i) levels_[i] = std::max(spline(inputOf(i)), 0.0f);
  }

  // Light 0.2 is 0.481 after encoding, which picks entry 1970; a straight curve then gives back
  // just under 0.2.
  float operator()(float light) const {
    return std::pow(levels_[entryOf(std::pow(light, 1 / kCurveGamma))], kCurveGamma);
  }

 private:
  std::vector<float> levels_;
};

// The base is 2.718 and not e: pictures depend on it.
float applyBrightness(float light, float brightness) {
  // At 0 the formula would be 0 / 0. It approaches `light` there, so the shortcut leaves no
  // visible step. Brightness 1 takes 0.5 to about 0.59, while 0 and 1 stay in place.
  if (std::abs(brightness) <= 0.001f) return light;
  return std::sqrt((1 - std::pow(2.718f, -brightness * light * light)) / (1 - std::pow(2.718f, -brightness)));
}

float applyContrast(float light, float contrast) {
  if (light >= 1) return 1;
  // Contrast 0 gives the light back. Contrast 1 takes 0.25 down to 0.4375^2 = 0.19 and 0.5 up to
  // 0.75^2 = 0.56.
  const float root = std::sqrt(light), shade = 1 - root * root;
  const float blended = mix(root, 1 - shade * shade, std::min(contrast, 1.0f));
  return blended * blended;
}

// 0 at 0 and 1 at the top, over as many decades as 1023 codes hold.
float logCurve(float light, double codesPerDecade) {
  const double decades = 1023 / codesPerDecade, floor = std::pow(10.0, -decades);
  // Full scale is 65535 / 65534, so it ends slightly above 1 until buildLegacyToneCurve limits it.
  // With 512 codes to a decade, light 0.1 gives about 0.52.
  const double level = std::trunc(65535 * light) / 65534.0;
  return static_cast<float>(std::max((decades + std::log10(level + floor)) / (decades + std::log10(1 + floor)), 0.0));
}

float powerWithToe(float light, float gamma) {
  // Below this a straight line runs to 0 and meets the power curve at 0.001, which avoids the
  // power's steep start.
  constexpr float kToe = 0.001f;
  const float power = std::max(1 / gamma, 0.0f);
  return light < kToe ? std::pow(kToe, power) * light / kToe : std::pow(light, power);
}

// Empty for an unknown code.
std::function<float(float)> transferCurveOf(const CurveBuildParams& params) {
  // Not quite the GAMMA_VIDEO_FILM shape of version 3, which has 0.74 and 0.95 here, so the two
  // cannot be shared.
  constexpr CurvePoints kFilmShape{{{0, 0}, {0.24f, 0.2f}, {0.5f, 0.76f}, {0.75f, 0.96f}, {1, 1}}};
  const float gamma = params.output.gammaFactor;
  switch (params.output.gammaCurve) {
    case GAMMA_LINEAR: return std::identity();
    case GAMMA_REC709: return rec709Encode;
    case GAMMA_VIDEO_FILM:
      // Light is first cut to steps of 1 / 4095. The spline is stored in the lambda, since the
      // function outlives this call.
      return [film = ToneSpline(kFilmShape)](float light) { return rec709Encode(film(inputOf(entryOf(light)))); };
    case GAMMA_LOG100: return [](float light) { return logCurve(light, 512); };
    case GAMMA_PRINT_DENSITY_685:
    case GAMMA_PRINT_DENSITY_985:
    case GAMMA_PRINT_DENSITY_CUSTOM: return PrintDensityCurve(params);
    case GAMMA_SRGB: return srgbEncode;
    case kGammaPower: return [gamma](float light) { return powerWithToe(light, gamma); };
    case kGammaFreeLog: return [gamma](float light) { return logCurve(light, gamma); };
    default: return nullptr;
  }
}

}  // namespace

bool buildLegacyToneCurve(const CurveBuildParams& params, std::span<float, kLegacyToneCurveSize> values) {
  for (size_t i = 0; i < values.size(); ++i) values[i] = inputOf(i);
  if (params.output.gammaCurve == kGammaRamp) return true;
  const auto encode = transferCurveOf(params);
  if (!encode) return false;
  const ToneSpline luma(params.lumaCurve);
  // The calls run from the inside out, and the spline and transfer curve expect that order.
  for (float& value : values)
    value = std::min(encode(luma(applyContrast(applyBrightness(value, params.brightness), params.contrast))), 1.0f);
  return true;
}

}  // namespace k7z
