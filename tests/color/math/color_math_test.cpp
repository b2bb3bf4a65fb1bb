/*
 * Pins colour matrices and white point conversions to hand-worked products, published figures and
 * round trips. Colour temperature is tested both ways, from chromaticity to kelvin and tint and
 * back. Unusable input and colours far from the locus have fixed answers of their own.
 */
#include <gtest/gtest.h>

#include "../color_matchers.h"
#include "color/math/color_temperature.h"
#include "color/vym2/color_space.h"

namespace k7z {
namespace {

TEST(Matrix, ProductsActRightToLeftAndInversesUndoThem) {
  const Matrix3 shear{{1, 2, 0}, {0, 1, 0}, {0, 0, 1}};
  const Matrix3 general{{2, 0, 1}, {1, 3, 0}, {0, -1, 4}};
  // general turns (1, 2, 3) into (5, 7, 10), then shear adds 2 * 7 to the first component. The
  // inverse below starts from that middle vector.
  EXPECT_EQ(shear * general * Vec3(1, 2, 3), Vec3(19, 7, 10));
  EXPECT_THAT(invertMatrix3(general) * Vec3(5, 7, 10), isNear({1, 2, 3}, 1e-6f));
}

TEST(Matrix, EachPipelineHasItsOwnIdeaOfSingular) {
  const Matrix3 identity = Matrix3::identity();
  // The scaled identities have determinants 0.001, 0.000125 and 1e-9. At 0.000125 the three
  // functions part: one falls back to the identity, one reports failure and one still inverts.
  EXPECT_FLOAT_EQ(invertMatrix3(identity * 0.1f)[1][1], 10);
  EXPECT_EQ(invertMatrix3(identity * 0.05f), identity);
  EXPECT_FALSE(invertMat3OrFail(identity * 0.05f));
  EXPECT_FLOAT_EQ(invertMat3(identity * 0.05f)[1][1], 20);
  EXPECT_EQ(invertMat3(identity * 0.001f), identity);
}

TEST(Matrix, GainIsLimitedByElementsAndRowSums) {
  // Both limits are 7.9: 5 + 5 = 10 needs 0.79 and an element of -15.8 needs 0.5. Row sums are
  // signed, since absolute values would add up to 27.8 and need about 0.28. The factor scales the
  // whole matrix in place.
  for (auto [row, factor] : {std::pair{Vec3{5, 5, 0}, 0.79f}, {Vec3{-15.8f, 12, 0}, 0.5f}, {Vec3{7, 0, 0}, 1.0f}}) {
    Matrix3 m{{1, 0, 0}, row, {0, 0, 1}};
    EXPECT_FLOAT_EQ(limitMatrixGain(m), factor);
    EXPECT_FLOAT_EQ(m[0][0], factor);
  }
}

TEST(ColorSpaces, MatchPublishedMatrices) {
  using enum ColorSpace;
  const std::tuple<ColorSpace, ColorSpace, Vec3> firstRows[] = {
      {Rec709, Rec2020, {0.6274f, 0.3293f, 0.0433f}},     {Rec709, P3D65, {0.8225f, 0.1775f, 0}},
      {Rec709, XyzD65, {0.4124f, 0.3576f, 0.1805f}},      {Rec709, Adobe1998, {0.7151f, 0.2849f, 0}},
      {Rec709, AcesAp0, {0.4396f, 0.3830f, 0.1774f}},     {Rec709, AcesAp1, {0.6131f, 0.3395f, 0.0474f}},
      {Rec709, ProPhotoRgb, {0.5293f, 0.3301f, 0.1406f}}, {Ebu, Rec709, {1.0440f, -0.0440f, 0}}};
  for (const auto& [from, to, row] : firstRows)
    EXPECT_THAT(colorSpaceConversionMatrix(from, to)[0], isNear(row, 5e-4f)) << colorSpaceName(to);
  // White is (1, 1, 1) in these spaces, so it must come through unchanged, even for a code without
  // a name.
  for (const ColorSpace to : {Srgb, P3, Cm250, XyzE, AcesAp0, ColorSpace{99}})
    EXPECT_THAT(colorSpaceConversionMatrix(ZavWideGamutRgb, to) * Vec3::all(1), isNear(Vec3::all(1), 3e-4f));
  EXPECT_EQ(colorSpaceName(ColorSpace{99}), "");
}

TEST(Adaptation, TakesWhiteToWhite) {
  const Vec3 d65 = xyzFromChromaticity(kWhiteD65), d50 = xyzFromChromaticity(kWhiteD50);
  EXPECT_THAT(adaptationMatrix(d65, d50)[0], isNear({1.0479f, 0.0229f, -0.0502f}, 2e-4f));
  EXPECT_THAT(adaptationMatrix(d65, d50) * d65, isNear(d50, 1e-5f));
}

TEST(ColorTemperature, FindsTheStandardIlluminants) {
  const KelvinTint a = kelvinTintFromXyz(xyzFromChromaticity({0.44757f, 0.40745f}));
  EXPECT_NEAR(a.kelvin, 2856, 1);
  EXPECT_NEAR(a.tint, 0, 0.1);
  const KelvinTint d65 = kelvinTintFromXyz(xyzFromChromaticity(kWhiteD65));
  EXPECT_NEAR(d65.kelvin, 6504, 1);
  // D65 lies on the daylight locus, a little above the Planckian one, and that side has negative
  // tint.
  EXPECT_NEAR(d65.tint, -3.2, 0.1);
}

// Krystek's approximation of the Planckian locus shares no number with Robertson's table.
TEST(ColorTemperature, FollowsThePlanckianLocusBothWays) {
  for (double t = 1750; t < 15000; t *= 1.02) {
    const double u =
        (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v =
        (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    const float kelvin = static_cast<float>(t);
    // x and y are turned into CIE 1960 u and v below, the coordinates in which the approximation
    // is written.
    const auto [x, y] = chromaticityFromKelvinTint({kelvin, 0});
    EXPECT_NEAR(4 * x / (12 * y - 2 * x + 3), u, 2e-4) << t;
    EXPECT_NEAR(6 * y / (12 * y - 2 * x + 3), v, 2e-4) << t;
    for (const float tint : {-10.0f, 20.0f}) {
      const KelvinTint found = kelvinTintFromXyz(xyzFromKelvinTint({kelvin, tint}));
      EXPECT_NEAR(found.kelvin, t, t * 0.004);
      EXPECT_NEAR(found.tint, tint, 0.05);
    }
  }
}

TEST(ColorTemperature, HasLimits) {
  EXPECT_EQ(xyzFromKelvinTint({500, 0}), xyzFromKelvinTint({1700, 0}));
  EXPECT_EQ(kelvinTintFromXyz({}), kUnknownWhite);
  EXPECT_EQ(kelvinTintFromXyz(Vec3::all(NAN)), kUnknownWhite);
  EXPECT_EQ(kelvinTintFromXyz(xyzFromChromaticity({0.15f, 0.06f})).kelvin, 1e6f);
  // 1666.67 K is 600 mired, while miredFromXyz has its own limit and answers 1000 for the same
  // red.
  EXPECT_NEAR(kelvinTintFromXyz(xyzFromChromaticity({0.7f, 0.3f})).kelvin, 1666.67, 0.01);
  EXPECT_EQ(miredFromXyz(xyzFromChromaticity({0.7f, 0.3f})), 1000);
  EXPECT_EQ(kelvinTintFromXyz(xyzFromChromaticity({0.45f, 0.15f})).tint, 100);
}

}  // namespace
}  // namespace k7z
