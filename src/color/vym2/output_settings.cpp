/*
 * Turns the numeric codes of a host's settings into the enumerators that the VYM2 output transform
 * works with. mapToVym2Output normalizes its own copy of the settings, sends the resulting gamma
 * and colour space codes through the two translators here, and takes tone map, roll-off and peak
 * from the same copy.
 */
#include "color/vym2/output_settings.h"

#include "color/settings/processing_settings.h"

namespace k7z {
namespace {

// Codes that are not listed keep their number, which is how a host reaches the curves that only VYM2 has.
GammaCurve vym2Gamma(int32_t code) {
  switch (code) {
    case GAMMA_REC709:
    case GAMMA_VIDEO_FILM:
    case GAMMA_LOG100_FILM:
    case GAMMA_PRINT_FILM:
    case GAMMA_LIN_LOG_FILM:
    case GAMMA_PRINT_FILM_STEEP: return GammaCurve::Bt1886;
    case GAMMA_LOG100: return GammaCurve::Qlog10;
    case GAMMA_PRINT_DENSITY_685:
    case GAMMA_PRINT_DENSITY_985:
    case GAMMA_PRINT_DENSITY_CUSTOM: return GammaCurve::ZavLogFilm;
    case GAMMA_HDR2084: return GammaCurve::Hdr2084User;
    case kGammaFlatLinear: return GammaCurve::LinearFloat;
    default: return GammaCurve{code};
  }
}

ColorSpace vym2ColorSpace(int32_t code) {
  switch (code) {
    case COLOR_SPACE_CAMERA: return ColorSpace::ZavWideGamutRgb;
    case COLOR_SPACE_LOOK_A:
    case COLOR_SPACE_LOOK_B:
    case COLOR_SPACE_LOOK_C:
    case COLOR_SPACE_LOOK_D:
    case COLOR_SPACE_LOOK_E:
    case COLOR_SPACE_LOOK_F:
    case COLOR_SPACE_LOOK_G: return ColorSpace::Rec709;
    default: return ColorSpace{code};
  }
}

}  // namespace

std::optional<OutputTransformSettings> mapToVym2Output(ProcessingSettings settings) {
  // Has to come before the fields below are read, since normalizing may change them. The parameter
  // is a copy, so the caller's settings stay as they were.
  const EffectiveCodes codes = settings.normalize();
  const GammaCurve gamma = vym2Gamma(codes.gammaCurve);
  // gammaTraits() dereferences what findGammaCurve returns without a test, so a number that
  // vym2Gamma passed through unlisted must be turned away here.
  if (settings.colorVersion < 4 || !findGammaCurve(gamma)) return std::nullopt;
  return OutputTransformSettings{.gamma = gamma,
                                 .colorSpace = vym2ColorSpace(codes.colorSpace),
                                 .toneMap = settings.toneMap,
                                 .rollOff = settings.rollOff,
                                 .peakNits = settings.peakNits,
                                 .range = settings.toneMapFlag ? OutputRange::LegalClamped : OutputRange::Full};
}

}  // namespace k7z
