/*
 * Samples one transfer curve into a table over half floats. buildGammaCurveTable looks the gamma
 * code up among the formulas that are used as they stand, then among the S-curves, which
 * buildFilmCurve chains from three steps, and last in a switch for curves that need numbers from
 * the params. Formulas that subtract kBlackOffset put black at 0 of their own scale; the others
 * take the input as it comes. PrintDensityCurve also serves the tone curve of versions 1 and 2,
 * which calls it without a table.
 */
#include "color/legacy/gamma_curves.h"

#include <cmath>

#include "color/math/sampled_curve.h"
#include "color/math/transfer_functions.h"

namespace k7z {
namespace {

// scale * log10(gain * x + 1), symmetric about 0.
struct SignedLog {
  float scale, gain;

  float encode(float x) const { return std::copysign(scale * std::log10(gain * std::abs(x) + 1), x); }
  float decode(float y) const { return std::copysign((std::pow(10.0f, std::abs(y) / scale) - 1) / gain, y); }
};

// Light 1 gives 0.5 * log10(100) = 1, so 0..1 maps onto 0..1.
constexpr SignedLog kLog100{0.5f, 99};
constexpr SignedLog kQlog12{0.18490437f, 347.1897f};
constexpr SignedLog kQlog10{kQlog10Scale, kQlog10Gain};
// Light 1 encodes to about 0.6 and code 1 decodes to about 11.5, which leaves room for highlights
// above white.
constexpr SignedLog kPqFilmLog{0.38211823f, 35.849926f};
constexpr SignedLog kKneeFilmLog{0.382118f, 35.849926f};

// From kKneeFilmLog to display light: linear in the shadows, a power of the log in the highlights, and a parabola
// between.
float decodeLogKnee(float code) {
  // The three pieces meet: the parabola gives about 0.1706 at kStart, with a slope of 1, and about
  // 0.1866 at kEnd, where the power gives the same. Changing one of these constants alone opens a
  // step.
  constexpr float kStart = 0.170636f, kStartSquared = 0.029117f, kEnd = 0.19f, kLightAtEnd = 0.186614f;
  constexpr float kSlopeAtEnd = 0.650325f, kPower = 1.560877f;
  const float x = kKneeFilmLog.decode(std::clamp(code, -1.0f, 1.0f));
  if (x > kEnd) return std::pow(kKneeFilmLog.encode(x), kPower);
  if (x < kStart) return x;
  const float parabola = (1 - kSlopeAtEnd) * (x * x + kStartSquared) + 2 * x * (kStart * kSlopeAtEnd - kEnd);
  return (kSlopeAtEnd - 1) * parabola / (4 * (kEnd - kLightAtEnd));
}

// Its floor is not quite the standard's, and graded pictures rely on that.
float firstAcesccEncode(float x) { return x <= 0 ? -0.35828683f : acesccEncode(x); }

using Function = float (*)(float);

constexpr Function kUnchanged = [](float x) { return x; };
constexpr Function kToLog100 = [](float x) { return kLog100.encode(x); };
constexpr Function kToFilmLog = [](float x) { return filmLogEncode(x - kBlackOffset); };

struct PlainCurve {
  int32_t code;
  Function encode;
};

constexpr PlainCurve kPlainCurves[] = {
    {GAMMA_REC709, rec709Encode},
    {GAMMA_LOG100, kToLog100},
    {GAMMA_SRGB, srgbEncode},
    {GAMMA_ZAVLOGFILM, kToFilmLog},
    {GAMMA_QLOG12, [](float x) { return kQlog12.encode(x - kBlackOffset); }},
    {GAMMA_ACES_CC, [](float x) { return firstAcesccEncode(x - kBlackOffset); }},
    {GAMMA_QLOG10, [](float x) { return kQlog10.encode(x - kBlackOffset + 0.01f); }},
};

// An S-curve, applied in a domain of its own.
struct FilmCurve {
  int32_t code;
  // Brings light to the axis on which the points of `shape` lie.
  Function toDomain;
  CurvePoints shape;
  // From the shape's result to the output; kUnchanged where the domain is itself the output's
  // encoding.
  Function toOutput;
};

constexpr CurvePoints kDisplayShape{{{0, 0}, {0.2f, 0.1f}, {0.33f, 0.36f}, {0.75f, 0.8f}, {1, 1}}};

constexpr FilmCurve kFilmCurves[] = {
    {GAMMA_VIDEO_FILM,
     [](float x) { return signedPow(x, 1 / 2.2f); },
     {{{0, 0}, {0.24f, 0.2f}, {0.5f, 0.74f}, {0.75f, 0.95f}, {1, 1}}},
     [](float y) { return rec709Encode(signedPow(y, 2.2f)); }},
    {GAMMA_LOG100_FILM, kToLog100, {{{0, 0}, {0.25f, 0.09f}, {0.5f, 0.3f}, {0.75f, 0.75f}, {1, 1}}}, kUnchanged},
    {GAMMA_PRINT_FILM, kToFilmLog, {{{0, 0}, {0.25f, 0.12f}, {0.5f, 0.46f}, {0.75f, 0.96f}, {1, 1}}}, kUnchanged},
    {GAMMA_LIN_LOG_FILM,
     [](float x) { return encodeLogA(36 * (x - kBlackOffset)); },  // Whose white is at 36.
     {{{0, 0}, {0.25f, 0.09f}, {0.5f, 0.65f}, {0.7f, 0.97f}, {1, 1}}},
     kUnchanged},
    {GAMMA_PRINT_FILM_STEEP, kToFilmLog, {{{0, 0}, {0.2f, 0.01f}, {0.44f, 0.39f}, {0.72f, 1}, {1, 1}}}, kUnchanged},
    {GAMMA_HDR2084, [](float x) { return kPqFilmLog.encode(x - kBlackOffset); }, kDisplayShape,
     [](float y) { return y < 0 ? 0 : pqEncode(kPqFilmLog.decode(y), /*midGreyNits=*/18); }},
    {GAMMA_BT1886, [](float x) { return kKneeFilmLog.encode(x - kBlackOffset); }, kDisplayShape,
     [](float y) { return std::pow(std::max(decodeLogKnee(y), 0.0f), 0.41666666f); }},
};

// The lambda holds `shape` by reference, so the table must have taken all its samples before this
// function returns.
HalfFloatTable buildFilmCurve(const FilmCurve& film) {
  const HalfFloatTable shape = buildSplineHalfTable(film.shape);
  return HalfFloatTable([&](float x) { return film.toOutput(shape.lookup(film.toDomain(x))); });
}

}  // namespace

HalfFloatTable buildSplineHalfTable(const CurvePoints& curve) {
  return HalfFloatTable(sampleBSpline(curve.points, /*samplesPerUnit=*/0));
}

PrintDensityCurve::PrintDensityCurve(const CurveBuildParams& params) {
  float black = 85, white = params.output.gammaCurve == GAMMA_PRINT_DENSITY_985 ? 985 : 685;
  if (params.output.gammaCurve == GAMMA_PRINT_DENSITY_CUSTOM) {
    constexpr float kDensityPerCode = 0.002f;
    // A factor of 0.6 gives 0.6 / 0.002 = 300 codes, the same as the default. The lower limit
    // keeps the divisions below from dividing by 0.
    codesPerDecade_ = std::max(params.output.gammaFactor, 0.001f) / kDensityPerCode;
    black = params.blackLevel;
    white = params.whiteLevel;
  }
  // With black at 85, white at 685 and 300 codes to a decade, blackLight_ is 10^(-600 / 300) =
  // 0.01. An input of kBlackOffset then gives (log10(0.01) + 685 / 300) * 300 = 85.
  whiteDecades_ = white / codesPerDecade_;
  blackLight_ = std::pow(10.0f, (black - white) / codesPerDecade_);
}

float PrintDensityCurve::operator()(float x) const {
  // The limit keeps zero and negative light out of the logarithm. With white at 985 it equals
  // blackLight_, so light below black stays at code 85.
  const float decades = std::log10(std::max(x + blackLight_ - kBlackOffset, 0.001f)) + whiteDecades_;
  return std::clamp(decades * codesPerDecade_ / 1023, 0.0f, 1.0f);
}

HalfFloatTable buildGammaCurveTable(const CurveBuildParams& params) {
  const int32_t code = params.output.gammaCurve;
  for (const PlainCurve& plain : kPlainCurves)
    if (plain.code == code) return HalfFloatTable(plain.encode);
  for (const FilmCurve& film : kFilmCurves)
    if (film.code == code) return buildFilmCurve(film);
  switch (code) {
    case GAMMA_PRINT_DENSITY_685:
    case GAMMA_PRINT_DENSITY_985:
    case GAMMA_PRINT_DENSITY_CUSTOM: return HalfFloatTable(PrintDensityCurve(params));
    case kGammaPower: return HalfFloatTable([&](float x) { return std::pow(x, 1 / params.output.gammaFactor); });
    // GAMMA_LINEAR and kGammaScene end here; what sets them apart is the exposure, which is worked
    // out elsewhere.
    default: return HalfFloatTable(kUnchanged);
  }
}

}  // namespace k7z
