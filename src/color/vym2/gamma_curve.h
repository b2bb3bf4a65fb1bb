// The output encodings of VYM2.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace k7z {

// Not the host's GammaCode: some numbers mean other curves here. mapToVym2Output translates.
enum class GammaCurve : int32_t {
  Linear = 0,
  Rec709 = 1,
  Srgb = 8,
  ZavLogFilm = 9,
  Hdr2084 = 14,
  Bt1886 = 15,
  Qlog12 = 16,
  AcesCc = 17,
  Qlog10 = 18,
  Hlg = 19,
  Gamma22 = 20,
  Gamma26 = 21,
  LogS = 22,
  LogC = 31,
  LogV = 32,
  AcesCct = 34,
  Hdr2084User = 36,
  Hdr2084Peak1K = 37,
  Hdr2084Peak2K = 38,
  Hdr2084Peak4K = 39,
  Gamma24 = 43,
  GammaAsHdr = 45,
  LinearFloat = 200,
  LogA = 203,
  Undefined = 204,
};

// The luminance at which the ST 2084 outputs show mid grey.
inline constexpr float kMidGreyNits = 18;

struct GammaTraits {
  // How much of the output transform comes before the encoding.
  enum class Rendering {
    SceneLinear,        // Only the change of gamut.
    SceneLog,           // Likewise.
    DisplayNoContrast,  // The look too; the encoding brings its own contrast.
    Display,            // The tone map and the look.
  };
  enum class Shoulder { None, StandardRange, PqPeak, HlgPeak };

  GammaCurve id;
  std::string_view name;
  float (*encode)(float);
  Rendering rendering;
  Shoulder shoulder;
  bool tabled = false;           // A decode's lattice takes `encode` from a HalfFloatTable.
  bool alwaysFullRange = false;  // By convention, so OutputRange::OfCurve leaves it alone.
  float fixedPeakNits = 0;       // Shoulder::PqPeak: 0 takes the peak from the settings.

  bool isLogGamma() const { return rendering == Rendering::SceneLog; }
  bool isSceneReferredGamma() const { return rendering == Rendering::SceneLinear || isLogGamma(); }
};

std::span<const GammaTraits> allGammaCurves();

// Null for an id that names no curve.
const GammaTraits* findGammaCurve(GammaCurve id);

}  // namespace k7z
