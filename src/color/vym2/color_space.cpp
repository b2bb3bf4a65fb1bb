/*
 * Turns a colour space id into a matrix from XYZ, the white that goes with it and a name, all held
 * in one table. Lookups go through definitionOf, which builds the table on first use and answers
 * an id without a row with the first one. Matrix queries therefore have a result for any id, and
 * only the name query tells a missing row apart. Conversions and luminance weights are derived
 * from the stored matrices on each call.
 */
#include "color/vym2/color_space.h"

namespace k7z {
namespace {

struct Definition {
  ColorSpace id;
  std::string_view name;
  ColorSpaceMatrix space;
};

constexpr Primaries kRec709Primaries{{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, kWhiteD65Precise};
constexpr Primaries kCm250Primaries{{0.681f, 0.319f}, {0.189f, 0.724f}, {0.141f, 0.051f}, kWhiteD65Precise};
constexpr Primaries kP3D65Primaries{kP3Primaries.red, kP3Primaries.green, kP3Primaries.blue, kWhiteD65};

constexpr Matrix3 kXyzToEbu{
    {3.062032f, -1.392786f, -0.475617f}, {-0.969281f, 1.876039f, 0.041557f}, {0.067927f, -0.229023f, 1.070133f}};
// SMPTE ST 2065-1.
constexpr Matrix3 kXyzToAp0{{1.049811f, 0, -0.0000974845f}, {-0.495903f, 1.373313f, 0.098240f}, {0, 0, 0.991252f}};
// Each row sums to 1 within rounding, so equal AP0 channels stay equal in AP1 and both spaces can
// share kWhiteAces.
constexpr Matrix3 kAp0ToAp1{{1.4514393f, -0.2365108f, -0.2149286f},
                            {-0.0765538f, 1.1762297f, -0.0996759f},
                            {0.0083161f, -0.0060324f, 0.9977163f}};

// Channel gains that make a P3 projector with the DCI white look like one with D65.
constexpr Matrix3 kDciToSimulatedD65 =
    Matrix3::diagonal(xyzFromChromaticity(kWhiteD65) / xyzFromChromaticity(kWhiteDci));

// The first row stands in for ids that have none.
auto makeDefinitions() {
  using enum ColorSpace;
  const ColorSpaceMatrix wideGamut{xyzToRgbFromPrimaries(kWideGamutPrimaries), kWhiteD65Precise};
  const ColorSpaceMatrix rec709{xyzToRgbFromPrimaries(kRec709Primaries), kWhiteD65Precise};
  const Matrix3 xyzToP3 = xyzToRgbFromPrimaries(kP3Primaries);
  return std::to_array<Definition>({
      {ZavWideGamutRgb, "ZAVWIDEGAMUTRGB", wideGamut},
      {None, "NONE", wideGamut},
      {Undefined, "UNDEFINED", wideGamut},
      {Rec709, "REC709", rec709},
      {Srgb, "sRGB", rec709},
      {Rec2020, "REC2020", {xyzToRgbFromPrimaries(kRec2020Primaries), kWhiteD65Precise}},
      {P3, "P3", {xyzToP3, kWhiteDci}},
      {P3D65, "P3D65", {xyzToRgbFromPrimaries(kP3D65Primaries), kWhiteD65Precise}},
      {P3SimD65, "P3SIMD65", {kDciToSimulatedD65 * xyzToP3, kWhiteD65Precise}},
      {Cm250, "CM250", {xyzToRgbFromPrimaries(kCm250Primaries), kWhiteD65Precise}},
      {ProPhotoRgb, "PROPHOTORGB", {xyzToRgbFromPrimaries(kProPhotoPrimaries), kWhiteD50}},
      {Adobe1998, "ADOBE1998", {kXyzToAdobe1998, kWhiteD65Precise}},
      {Ebu, "EBU", {kXyzToEbu, kWhiteD65Precise}},
      {AcesAp0, "ACES_AP0", {kXyzToAp0, kWhiteAces}},
      {AcesAp1, "ACES_AP1", {kAp0ToAp1 * kXyzToAp0, kWhiteAces}},
      {XyzE, "XYZE", {Matrix3::identity(), kWhiteEqualEnergy}},
      {XyzD65, "XYZD65", {Matrix3::identity(), kWhiteD65Precise}},
  });
}

// The local static is initialised once, even when several threads call, and lives until the
// program ends, so the returned reference stays valid.
const Definition& definitionOf(ColorSpace id) {
  static const auto definitions = makeDefinitions();
  const auto found = std::ranges::find(definitions, id, &Definition::id);
  return found == definitions.end() ? definitions.front() : *found;
}

}  // namespace

const ColorSpaceMatrix& colorSpaceMatrix(ColorSpace id) { return definitionOf(id).space; }

std::string_view colorSpaceName(ColorSpace id) {
  const Definition& definition = definitionOf(id);
  // Detects the fallback: the value 2 has no row, gets the one with id 15, and so yields an empty
  // name.
  return definition.id == id ? definition.name : "";
}

Matrix3 colorSpaceConversionMatrix(ColorSpace from, ColorSpace to) {
  // Gives an exact identity instead of a matrix multiplied by its own rounded inverse.
  if (from == to) return Matrix3::identity();
  const ColorSpaceMatrix& source = colorSpaceMatrix(from);
  const ColorSpaceMatrix& target = colorSpaceMatrix(to);
  // Applied from right to left: source RGB to XYZ, source white to target white, XYZ to target
  // RGB.
  return target.xyzToRgb * adaptationMatrix(xyzFromChromaticity(source.white), xyzFromChromaticity(target.white)) *
         invertMatrix3(source.xyzToRgb);
}

// Row 1 of the RGB to XYZ matrix is Y. For XyzD65, whose matrix is the identity, that gives 0, 1,
// 0.
Vec3 luminanceWeights(ColorSpace id) { return invertMatrix3(colorSpaceMatrix(id).xyzToRgb)[1]; }

}  // namespace k7z
