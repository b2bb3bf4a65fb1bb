// What the VYM2 output transform renders for.
#pragma once

#include <k7z/processing.h>

#include <optional>

#include "color/vym2/color_space.h"
#include "color/vym2/gamma_curve.h"

namespace k7z {

struct ProcessingSettings;

// Legal range is 10-bit codes 64 to 940. OfCurve is Legal, but for the curves that are always full range.
enum class OutputRange { Full, Legal, LegalClamped, OfCurve };

struct OutputTransformSettings {
  GammaCurve gamma = GammaCurve::Bt1886;  // One that findGammaCurve knows.
  ColorSpace colorSpace = ColorSpace::Rec709;
  int32_t toneMap = TONE_MAP_MEDIUM_CONTRAST;
  int32_t rollOff = ROLL_OFF_MEDIUM;
  float peakNits = 400;                   // Of GammaCurve::Hdr2084User.
  OutputRange range = OutputRange::Full;  // Of half-float output.

  const GammaTraits& gammaTraits() const { return *findGammaCurve(gamma); }

  bool operator==(const OutputTransformSettings&) const = default;
};

// Translates the settings' codes. Nothing below colour version 4, or for a gamma code that names no curve.
std::optional<OutputTransformSettings> mapToVym2Output(ProcessingSettings settings);

}  // namespace k7z
