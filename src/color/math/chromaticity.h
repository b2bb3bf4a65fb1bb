// CIE 1931 chromaticities, RGB spaces defined by them, and adaptation between whites.
#pragma once

#include "color/math/matrix.h"

namespace k7z {

struct Chromaticity {
  float x = 0;
  float y = 0;
};

struct Primaries {
  Chromaticity red, green, blue, white;
};

inline constexpr Chromaticity kWhiteD50{0.34567f, 0.3585f};
// D65 to the four digits that tables of primaries give, and to the six used for adaptation.
inline constexpr Chromaticity kWhiteD65{0.3127f, 0.329f};
inline constexpr Chromaticity kWhiteD65Precise{0.312713f, 0.329016f};
inline constexpr Chromaticity kWhiteDci{0.314f, 0.351f};
inline constexpr Chromaticity kWhiteAces{0.32168f, 0.33767f};
inline constexpr Chromaticity kWhiteEqualEnergy{0.33333f, 0.33333f};

inline constexpr Primaries kRec2020Primaries{{0.708f, 0.292f}, {0.17f, 0.797f}, {0.131f, 0.046f}, kWhiteD65};
inline constexpr Primaries kP3Primaries{{0.68f, 0.32f}, {0.265f, 0.69f}, {0.15f, 0.06f}, kWhiteDci};
inline constexpr Primaries kProPhotoPrimaries{
    {0.7347f, 0.2653f}, {0.1596f, 0.8404f}, {0.0366f, 0.0001f}, {0.3457f, 0.3585f}};
inline constexpr Primaries kWideGamutPrimaries{
    {0.780308f, 0.304253f}, {0.121595f, 1.493994f}, {0.095612f, -0.084589f}, kWhiteD65};

inline constexpr Matrix3 kXyzToAdobe1998{
    {2.04159f, -0.56501f, -0.34473f}, {-0.96924f, 1.87597f, 0.04156f}, {0.01344f, -0.11836f, 1.01517f}};

inline constexpr Vec3 kRec709LumaWeights{0.2126f, 0.7152f, 0.0722f};

// The XYZ with Y = 1; zeros when y is 0.
constexpr Vec3 xyzFromChromaticity(Chromaticity c) {
  return c.y == 0 ? Vec3{} : Vec3{c.x / c.y, 1, (1 - c.x - c.y) / c.y};
}

constexpr Chromaticity chromaticityFromXyz(const Vec3& xyz) { return {xyz[0] / xyz.sum(), xyz[1] / xyz.sum()}; }

Matrix3 rgbToXyzFromPrimaries(const Primaries& primaries);
Matrix3 xyzToRgbFromPrimaries(const Primaries& primaries);

// From XYZ to the cone responses in which an adaptation scales.
inline constexpr Matrix3d kBradfordCones{
    {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};

// The XYZ-to-XYZ matrix that takes one white to another.
Matrix3 adaptationMatrix(const Vec3& sourceWhite, const Vec3& targetWhite);

// From one RGB space to another, adapted so that (1, 1, 1) stays (1, 1, 1).
Matrix3 rgbToRgbMatrix(const Matrix3& sourceRgbToXyz, const Matrix3& targetXyzToRgb);

}  // namespace k7z
