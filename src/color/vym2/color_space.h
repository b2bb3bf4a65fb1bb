// The colour spaces of VYM2.
#pragma once

#include <cstdint>
#include <string_view>

#include "color/math/chromaticity.h"

namespace k7z {

// Any value that is not listed, like None and Undefined, behaves as ZavWideGamutRgb.
enum class ColorSpace : int32_t {
  None = 0,
  Rec709 = 1,
  Srgb = 4,
  Adobe1998 = 5,
  XyzE = 7,
  AcesAp0 = 10,
  Rec2020 = 13,
  AcesAp1 = 14,
  ZavWideGamutRgb = 15,  // The working space.
  P3 = 16,
  ProPhotoRgb = 17,
  P3D65 = 18,
  Cm250 = 20,
  P3SimD65 = 21,
  Ebu = 202,
  XyzD65 = 210,
  Undefined = 255,
};

struct ColorSpaceMatrix {
  Matrix3 xyzToRgb;
  Chromaticity white;
};

const ColorSpaceMatrix& colorSpaceMatrix(ColorSpace id);

// Empty for a value that is not listed.
std::string_view colorSpaceName(ColorSpace id);

// RGB to RGB, with the Bradford adaptation between the two whites.
Matrix3 colorSpaceConversionMatrix(ColorSpace from, ColorSpace to);

// The shares of red, green and blue in luminance.
Vec3 luminanceWeights(ColorSpace id);

}  // namespace k7z
