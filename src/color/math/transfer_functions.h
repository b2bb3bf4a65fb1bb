// Curves between linear light, with mid grey at 0.18, and code values of nominal range 0..1.
#pragma once

namespace k7z {

inline constexpr float kMidGrey = 0.18f;

// |x|^power with the sign of x.
float signedPow(float x, float power);

// The identity from `threshold` up. Below, it bends smoothly down to reach 0 at -`range`, and stays there.
float linearToe(float x, float threshold, float range);

// Displays.

float rec709Encode(float x);  // ITU-R BT.709.
float rec709Decode(float x);  // At most 1.
float srgbEncode(float x);    // IEC 61966-2-1.
// x^power, with a toe that keeps the result from going negative.
float powerCurveEncode(float x, float power);
// SMPTE ST 2084, with mid grey shown at `midGreyNits`. Negative light and NaN count as 0.
float pqEncode(float x, float midGreyNits);
float pqDecode(float x, float midGreyNits);
// From light as a fraction of 10000 nits, not limited, to an ST 2084 code.
float pqInverseEotf(float light);
// From an ST 2084 code to a fraction of 10000 nits.
float pqEotf(float x);
// The light at which hybrid log-gamma reaches 1.
inline constexpr float kHlgPeak = 4.2f;
// ITU-R BT.2100, with its system gamma of 1.2 taken out.
float hlgEncode(float x);
// The OETF of ITU-R BT.2100 in its published form, from scene light of 0..1.
float hlgOetf(float e);
// From a hybrid log-gamma code to scene light of 0..1.
float hlgInverseOetf(float x);

// Logarithmic encodings of scene light.

// Above its toe, Qlog10 is scale * log10(gain * (x + offset) + 1).
inline constexpr float kQlog10Scale = 0.224282f;
inline constexpr float kQlog10Gain = 155.97533f;
inline constexpr float kQlog10Offset = 0.01f;

// The working encoding of VYM2: -0.01 is 0, mid grey 1/3, and ten stops above it 1.
float qlog10Encode(float x);
float qlog10Decode(float x);
// Below -1/347.18967, where its logarithm has no value, the curve is the negative of its value at -x.
float qlog12Encode(float x);
float qlog12Decode(float x);
// The domain of contrast curves and highlight roll-offs: like Qlog10, but 0 stays 0.
float rollOffLogEncode(float x);
float rollOffLogDecode(float x);
float filmLogEncode(float x);  // Print density, black at code 95 and white at 685 of 1023.
float filmLogDecode(float x);
float acesccEncode(float x);
float acesccDecode(float x);
float acescctEncode(float x);
float acescctDecode(float x);
float encodeLogS(float x);
float encodeLogC(float x);
float encodeLogV(float x);
float encodeLogA(float x);

}  // namespace k7z
