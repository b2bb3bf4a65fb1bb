/*
 * Converts single values between linear light and display or logarithmic codes, with scalar
 * functions that hold no state. Qlog10 and the roll-off curve share one logarithm with a straight
 * toe, and the two ACES pairs share another. pqEncode and pqDecode wrap the functions that work on
 * fractions of 10000 nits, and scale light so that 0.18 lands on the requested nits.
 */
#include "color/math/transfer_functions.h"

#include <algorithm>
#include <cmath>

namespace k7z {
namespace {

constexpr float kPqC1 = 0.8359375f;
constexpr float kPqC2 = 18.8515625f;
constexpr float kPqC3 = 18.6875f;
constexpr float kPqPeakNits = 10000;

constexpr float kHlgA = 0.17883277f;
// B is 0.28466892 / 12 and C is 0.55991073 + A * ln 12, so the logarithm here takes e where
// hlgOetf takes 12 * e.
constexpr float kHlgB = 0.02372241f;
constexpr float kHlgC = 1.0042934f;

constexpr float kFilmLogBlack = 0.010797752f;  // 10^((95 - 685) / 300)

// scale * log10(gain * x + 1), continued below 0 as a line.
struct LogCurve {
  // slopeAtZero is scale * gain / ln 10, the slope of the logarithm at 0, so the line joins
  // without a kink: 0.224282 * 155.97533 / 2.302585 = 15.1927. Change the three together.
  float scale, gain, slopeAtZero;

  float encode(float x) const { return x < 0 ? slopeAtZero * x : scale * std::log10(gain * x + 1); }
  float decode(float y) const { return y < 0 ? y / slopeAtZero : (std::pow(10.0f, y / scale) - 1) / gain; }
};

constexpr LogCurve kQlog10{kQlog10Scale, kQlog10Gain, 15.1927f};
constexpr float kQlog12Scale = 0.184904f;
constexpr float kQlog12Gain = 347.18967f;
constexpr LogCurve kRollOffLog{0.222497f, 169.37933f, 16.367f};

float acesLogEncode(float x) { return (std::log2(x) + 9.72f) / 17.52f; }
float acesLogDecode(float x) { return std::exp2(17.52f * x - 9.72f); }

}  // namespace

// A fractional power of a negative number is NaN, so the power is taken of the magnitude and the
// sign put back.
float signedPow(float x, float power) { return std::copysign(std::pow(std::abs(x), power), x); }

float linearToe(float x, float threshold, float range) {
  if (x < -range) return 0;
  // The exponent makes both value and slope match the identity at the threshold. With threshold
  // 0.01 and range 0.1 it is 11, and x = 0 gives about 0.0035.
  if (x < threshold) return threshold * std::pow((x + range) / (threshold + range), (threshold + range) / threshold);
  return x;
}

float rec709Encode(float x) { return x < 0.018f ? 4.5f * x : 1.099f * std::pow(x, 0.45f) - 0.099f; }

float rec709Decode(float x) {
  if (x > 1) return 1;
  // 0.081 is 4.5 * 0.018, the code at which the encoder leaves its line.
  return x < 0.081f ? x / 4.5f : std::pow((x + 0.099f) / 1.099f, 2.2222223f);
}

float srgbEncode(float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 0.41666666f) - 0.055f; }

float powerCurveEncode(float x, float power) { return linearToe(signedPow(x, power), 0.01f, 0.1f); }

float pqEncode(float x, float midGreyNits) {
  const float nits = x * midGreyNits / kMidGrey;
  return pqInverseEotf((nits > 0 ? nits : 0) / kPqPeakNits);
}

float pqInverseEotf(float light) {
  // A negative light would give NaN here, so pqEncode limits it to 0 before the call.
  const float y = std::pow(light, 0.1593017578125f);
  return std::pow((kPqC1 + kPqC2 * y) / (1 + kPqC3 * y), 78.84375f);
}

float pqDecode(float x, float midGreyNits) { return kPqPeakNits * pqEotf(x) / (midGreyNits / kMidGrey); }

float pqEotf(float x) {
  const float e = std::pow(std::clamp(x, 0.0f, 1.0f), 0.012683313f);
  // Codes near 0 leave e below C1; the maximum turns them into 0 where the fractional power would
  // give NaN.
  return std::pow(std::max(e - kPqC1, 0.0f) / (kPqC2 - kPqC3 * e), 6.277395f);
}

float hlgEncode(float x) {
  if (x < 0) return 0;
  // The exponent is 1 / 1.2, which undoes the system gamma after the peak has been scaled to 1.
  const float e = std::pow(x / kHlgPeak, 0.8333333f);
  return e <= 0.083333336f ? std::sqrt(3 * e) : kHlgA * std::log(e - kHlgB) + kHlgC;
}

float hlgOetf(float e) {
  return e <= 1.0f / 12 ? std::sqrt(3 * e) : kHlgA * std::log(12 * e - 0.28466892f) + 0.55991073f;
}

float hlgInverseOetf(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  // The square root part ends at e = 1/12, where sqrt(3 / 12) = 0.5.
  return x <= 0.5f ? x * x / 3 : std::exp((x - kHlgC) / kHlgA) + kHlgB;
}

float qlog10Encode(float x) { return kQlog10.encode(x + kQlog10Offset); }
float qlog10Decode(float x) { return kQlog10.decode(x) - kQlog10Offset; }

// The logarithm has no value from -1 / gain down; there the curve takes the negative of its value at -x.
float qlog12Encode(float x) {
  const float product = kQlog12Gain * x;
  return product + 1 > 0 ? kQlog12Scale * std::log10(product + 1) : -kQlog12Scale * std::log10(1 - product);
}
float qlog12Decode(float x) { return (std::pow(10.0f, x / kQlog12Scale) - 1) / kQlog12Gain; }

float rollOffLogEncode(float x) { return kRollOffLog.encode(x); }
float rollOffLogDecode(float x) { return kRollOffLog.decode(x); }

float filmLogEncode(float x) {
  const float transmittance = kFilmLogBlack + (1 - kFilmLogBlack) * x;
  // x = 0 leaves the black transmittance and gives 95 / 1023; x = 1 gives 685 / 1023. From about
  // -0.0109 down there is no logarithm and x is returned unchanged.
  return transmittance > 0 ? (300 * std::log10(transmittance) + 685) / 1023 : x;
}

float filmLogDecode(float x) {
  return (std::pow(10.0f, (1023 * x - 685) * 0.0033333334f) - kFilmLogBlack) / (1 - kFilmLogBlack);
}

// Below 2^-15 the logarithm takes 2^-16 + x / 2, which equals x at 2^-15 and so joins up. Zero and
// negative light all give (9.72 - 16) / 17.52, about -0.358.
float acesccEncode(float x) { return acesLogEncode(x < 0x1p-15f ? 0x1p-16f + 0.5f * std::max(x, 0.0f) : x); }

float acesccDecode(float x) {
  // The limit is (9.72 - 15) / 17.52, the code of 2^-15. The upper limit below is the code of
  // 65504, the largest finite half float.
  if (x < -0.30136985f) return (acesLogDecode(x) - 0x1p-16f) * 2;
  return x < 1.4679962f ? acesLogDecode(x) : 65504;
}

// The line and the logarithm meet at 2^-7, where both give (9.72 - 7) / 17.52 = 0.15525, the limit
// that the decoder tests.
float acescctEncode(float x) { return x <= 0.0078125f ? 10.540237f * x + 0.072905533f : acesLogEncode(x); }
float acescctDecode(float x) { return x <= 0.155251145f ? (x - 0.072905533f) / 10.540237f : acesLogDecode(x); }

float encodeLogS(float x) {
  // Both parts give about 171.21 of 1023 at x = 0.01125.
  return (x >= 0.01125f ? 261.5f * std::log10((x + 0.01f) / 0.19f) + 420 : 76.2103f * x / 0.01125f + 95) / 1023;
}

// One logarithm covers the whole range, so x must stay above -1 / 10.1596, about -0.0984.
float encodeLogC(float x) { return 0.529136f * std::log10(10.1596f * x + 1) + 0.0730597f; }

float encodeLogV(float x) { return x < 0.01f ? 5.6f * x + 0.125f : 0.241514f * std::log10(x + 0.00873f) + 0.598206f; }

float encodeLogA(float x) {
  const float t = x / 36 + 0.0039063096f;
  // The parts meet at about 0.1496, where x is near 0.0106. Black falls on the line and gives
  // about 0.0926.
  return t > 0.004201f ? 0.24719f * std::log10(200 * t - 0.729169f) + 0.385537f : 193.23558f * t - 0.662201f;
}

}  // namespace k7z
