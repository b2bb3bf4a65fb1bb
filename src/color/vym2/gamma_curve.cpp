/*
 * Describes each output encoding as one row of data: the encoder, how much rendering precedes it,
 * its shoulder and how it is evaluated. A row is found by id, so code such as LutBuilder can
 * branch on its fields instead of on the id. The small encoders adapt shared transfer functions to
 * the one signature that a row stores as a function pointer.
 */
#include "color/vym2/gamma_curve.h"

#include <algorithm>

#include "color/math/transfer_functions.h"

namespace k7z {
namespace {

float linearEncode(float x) { return x; }
float power22Encode(float x) { return powerCurveEncode(x, 1 / 2.2f); }
float power24Encode(float x) { return powerCurveEncode(x, 1 / 2.4f); }
float power26Encode(float x) { return powerCurveEncode(x, 1 / 2.6f); }
float hdrEncode(float x) { return pqEncode(x, kMidGreyNits); }
// Clamps before encoding, so an input of 4 gets the same code as 1.
float standardRangeAsHdrEncode(float x) { return hdrEncode(std::min(x, 1.0f)); }

using enum GammaTraits::Rendering;
using enum GammaTraits::Shoulder;
using enum GammaCurve;

// Values of GammaTraits::tabled and GammaTraits::alwaysFullRange.
constexpr bool kTabled = true;
constexpr bool kDirect = false;
constexpr bool kFullRange = true;
constexpr bool kAnyRange = false;

// Fields left out at the end of a row take the defaults of GammaTraits: false, false and 0.
// Hdr2084Peak1K has to spell out both flags to reach its peak of 1000, while Hdr2084User stops
// earlier and so takes its peak from the settings.
constexpr GammaTraits kGammaCurves[] = {
    {Linear, "LINEAR", linearEncode, SceneLinear, StandardRange},
    {LinearFloat, "LINEARFLOAT", linearEncode, SceneLinear, None, kDirect, kFullRange},

    {ZavLogFilm, "ZAVLOGFILM", filmLogEncode, SceneLog, None},
    {Qlog12, "QLOG12", qlog12Encode, SceneLog, None},
    {Qlog10, "QLOG10", qlog10Encode, SceneLog, None},
    {AcesCc, "ACES_CC", acesccEncode, SceneLog, None, kDirect, kFullRange},
    {AcesCct, "ACES_CCt", acescctEncode, SceneLog, None, kDirect, kFullRange},
    {LogS, "LOG_S", encodeLogS, SceneLog, None, kDirect, kFullRange},
    {LogC, "LOG_C", encodeLogC, SceneLog, None, kDirect, kFullRange},
    {LogV, "LOG_V", encodeLogV, SceneLog, None, kDirect, kFullRange},
    {LogA, "LOG_A", encodeLogA, SceneLog, None},

    {Rec709, "REC709", rec709Encode, DisplayNoContrast, StandardRange, kTabled},
    {Srgb, "sRGB", srgbEncode, DisplayNoContrast, StandardRange},

    {Bt1886, "BT1886", power24Encode, Display, StandardRange, kTabled},
    {Gamma22, "GAMMA22", power22Encode, Display, StandardRange},
    {Gamma24, "GAMMA24", power24Encode, Display, StandardRange},
    {Gamma26, "GAMMA26", power26Encode, Display, StandardRange},
    {Undefined, "UNDEFINED", power24Encode, Display, StandardRange},
    {GammaAsHdr, "GAMMAasHDR", standardRangeAsHdrEncode, Display, StandardRange},

    {Hlg, "HLG", hlgEncode, Display, HlgPeak},
    {Hdr2084, "HDR2084", hdrEncode, Display, None, kTabled},
    {Hdr2084User, "HDR2084_User", hdrEncode, Display, PqPeak, kTabled},
    {Hdr2084Peak1K, "HDR2084_1K", hdrEncode, Display, PqPeak, kTabled, kAnyRange, 1000},
    {Hdr2084Peak2K, "HDR2084_2K", hdrEncode, Display, PqPeak, kTabled, kAnyRange, 2000},
    {Hdr2084Peak4K, "HDR2084_4K", hdrEncode, Display, PqPeak, kTabled, kAnyRange, 4000},
};

}  // namespace

std::span<const GammaTraits> allGammaCurves() { return kGammaCurves; }

// The pointer leads into the constant table, so it stays valid and nobody frees it. The value 2,
// for instance, has no row and gives null.
const GammaTraits* findGammaCurve(GammaCurve id) {
  const auto found = std::ranges::find(kGammaCurves, id, &GammaTraits::id);
  return found == std::end(kGammaCurves) ? nullptr : found;
}

}  // namespace k7z
