/*
 * Tests the scalar curves between linear light and code values, together with half floats, sampled
 * tables and user splines. Encoders are tied to reference values first, and decoders are then
 * judged by undoing them. Inputs outside the normal range get as much attention, since clamping,
 * mirroring and straight extension differ from curve to curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "color/math/range_table.h"
#include "color/math/transfer_functions.h"
#include "color/math/user_curve.h"
#include "color/settings/controls.h"

namespace k7z {
namespace {

using Curve = float (*)(float);

float pqOfNits(float nits) { return pqEncode(nits / 100, 18); }

TEST(TransferFunctions, GivePublishedValues) {
  // Out of range the curves differ: filmLogEncode passes -0.5 through, qlog12Encode mirrors -0.18,
  // hlgEncode cuts -1 to 0, and acesccDecode stops at 65504, the largest finite half float.
  const std::tuple<Curve, float, float> cases[] = {{pqOfNits, 100, 0.50808f},
                                                   {pqOfNits, 1000, 0.75183f},
                                                   {pqOfNits, NAN, 0},
                                                   {rec709Encode, 0.18f, 0.40901f},
                                                   {srgbEncode, 0.18f, 0.46136f},
                                                   {acesccEncode, 0.18f, 0.41359f},
                                                   {acesccEncode, -1, -0.35845f},
                                                   {acescctEncode, 0, 0.07291f},
                                                   {qlog10Encode, 0, 0.091551f},
                                                   {qlog10Encode, 0.18f, 0.333333f},
                                                   {qlog10Encode, 1, 0.493449f},
                                                   {qlog12Encode, 0.18f, 0.33333f},
                                                   {qlog12Encode, -0.18f, -0.33333f},
                                                   {hlgEncode, 4.2f, 1},
                                                   {hlgEncode, -1, 0},
                                                   {hlgInverseOetf, 0.5f, 1 / 12.0f},
                                                   {filmLogEncode, 0, 95 / 1023.0f},
                                                   {filmLogEncode, 1, 685 / 1023.0f},
                                                   {filmLogEncode, -0.5f, -0.5f},
                                                   {encodeLogS, 0.18f, 420 / 1023.0f},
                                                   {encodeLogC, 0.2f, 0.32795f},
                                                   {encodeLogV, 0.18f, 0.42331f},
                                                   {encodeLogA, 0.18f, 0.39101f},
                                                   {rec709Decode, 2, 1},
                                                   {acesccDecode, 2, 65504}};
  for (const auto& [curve, x, y] : cases) EXPECT_NEAR(curve(x), y, 2.5e-5) << x << " -> " << y;
}

TEST(TransferFunctions, DecodingUndoesEncoding) {
  const std::pair<Curve, Curve> pairs[] = {
      {rec709Encode, rec709Decode},         {qlog10Encode, qlog10Decode},
      {qlog12Encode, qlog12Decode},         {filmLogEncode, filmLogDecode},
      {acesccEncode, acesccDecode},         {acescctEncode, acescctDecode},
      {rollOffLogEncode, rollOffLogDecode}, {pqOfNits, [](float y) { return 100 * pqDecode(y, 18); }}};
  // The tolerance is relative with a floor of 1e-7, which dominates at 1e-5, where the relative
  // part is 2e-9.
  for (const auto& [encode, decode] : pairs)
    for (const float x : {1e-5f, 0.005f, 0.18f, 0.9f}) EXPECT_NEAR(decode(encode(x)), x, 2e-4 * x + 1e-7);
  EXPECT_NEAR(qlog10Decode(qlog10Encode(-0.05f)), -0.05, 1e-7);
  // -0.002 still has a logarithm, as 1 - 0.694 is positive. At -0.01 the encoder mirrors to about
  // -0.1203, which the decoder's plain formula would turn into about -0.0022.
  EXPECT_NEAR(qlog12Decode(qlog12Encode(-0.002f)), -0.002, 1e-7);
}

// Wherever its logarithm has a value the curve is the formula; below, from -1/347.18967 down, it mirrors.
TEST(TransferFunctions, Qlog12IsItsFormulaWhereverThatHasAValue) {
  const auto formula = [](float x) { return 0.184904f * std::log10(347.18967f * x + 1); };
  std::vector<float> inputs;
  for (int i = -65536; i <= 65536; ++i) inputs.push_back(static_cast<float>(i) / 65536);
  // A finer sweep down to -0.003 crosses the change of branch near -0.00288.
  for (int i = 0; i <= 30000; ++i) inputs.push_back(static_cast<float>(i) * -1e-7f);
  for (const float x : inputs) {
    const float expected = 347.18967f * x + 1 > 0 ? formula(x) : -formula(-x);
    ASSERT_EQ(qlog12Encode(x), expected) << x;
  }
  EXPECT_NEAR(qlog12Encode(-0.001f), -0.0342, 1e-4);
  EXPECT_NEAR(qlog12Encode(-0.01f), -0.184904 * std::log10(1 + 3.4718967), 1e-6);
  EXPECT_TRUE(std::isnan(qlog12Encode(NAN)));
  for (const float y : {-0.5f, -0.0342f, 0.0f, 0.6f})
    EXPECT_EQ(qlog12Decode(y), (std::pow(10.0f, y / 0.184904f) - 1) / 347.18967f) << y;
}

TEST(HalfFloat, EveryFiniteCodeHasItsValueAndConversionTruncates) {
  // The loop ends before the largest code because the truncation check needs the value of code +
  // 1.
  for (uint16_t code = 0; code < kLargestHalfCode; ++code) {
    const int exponent = code >> 10, mantissa = code & 1023;
    // Exponent 0 marks a subnormal; otherwise 1024 is the implied leading bit. Code 0x3C00 has
    // exponent 15 and mantissa 0, so its value is 1024 * 2^-10 = 1.
    const float value =
        exponent == 0 ? std::ldexp(float(mantissa), -24) : std::ldexp(float(1024 + mantissa), exponent - 25);
    ASSERT_EQ(halfToFloat(code), value);
    ASSERT_EQ(floatToHalf(value), code);
    // The float just short of the next code's value still gets this code, where rounding to
    // nearest would move it up. The negated input sets the sign bit.
    ASSERT_EQ(floatToHalf(-std::nextafter(halfToFloat(code + 1), 0.0f)), code | 0x8000);
  }
  EXPECT_EQ(floatToHalf(70000), 0x7BFF);
  EXPECT_EQ(floatToHalf(-INFINITY), 0xFBFF);
  EXPECT_EQ(floatToHalf(NAN), 0x7E00);
  EXPECT_TRUE(std::isnan(halfToFloat(0x7E00)));
}

TEST(RangeTable, TakesTheLowerEntryAndExtendsWithItsSlopes) {
  const auto square = [](float x) { return x * x; };
  // Samples sit at 1, 1.5, 2, 2.5 and 3 with values 1, 2.25, 4, 6.25 and 9. The outer slopes are
  // 1.25 / 0.5 = 2.5 and 2.75 / 0.5 = 5.5; withSlopes replaces them, the lower one first.
  const RangeTable table(5, 1, 3, square);
  EXPECT_EQ(table.lookup(1.99f), 2.25f);
  EXPECT_EQ(table.lookup(NAN), 1);
  EXPECT_EQ(table.lookup(1e30f), 9);
  EXPECT_EQ(table.lookupExtended(0), 1 - 2.5f);
  EXPECT_EQ(table.lookupExtended(4), 9 + 5.5f);
  EXPECT_EQ(RangeTable(5, 1, 3, square).withSlopes(0, 1).lookupExtended(4), 10);
}

TEST(UserCurve, IsAUniformBSplineThatGoesOnStraight) {
  const UserCurve identity(kIdentityCurve);
  for (const float x : {-0.5f, 0.0f, 0.125f, 0.875f, 1.0f, 2.0f}) EXPECT_NEAR(identity.apply(x), x, 1e-6);

  const UserCurve curve({{{0, 0}, {0.25f, 0.1f}, {0.5f, 0.4f}, {0.75f, 0.95f}, {1, 1}}});
  // The weights at a knot are 1, 4, 1 over 6, so the curve gives about 0.4417 here rather than the
  // point's 0.4. Halfway between knots they are 1, 23, 23, 1 over 48.
  EXPECT_NEAR(curve.apply(0.5f), (0.1 + 4 * 0.4 + 0.95) / 6, 1e-5);
  EXPECT_NEAR(curve.apply(0.375f), (0 + 23 * 0.1 + 23 * 0.4 + 0.95) / 48, 1e-5);
  // Below 0 the line through the first two points goes on with slope 0.1 / 0.25 = 0.4; above 1 the
  // last two give 0.05 / 0.25 = 0.2.
  EXPECT_NEAR(curve.apply(-1), -0.4, 1e-6);
  EXPECT_NEAR(curve.apply(2), 1.2, 1e-6);
}

// A clip header's curves reach the builders without the host record's clamp.
TEST(UserCurve, SurvivesPointsInAnyOrder) {
  // In the second set x runs 0, 1, -3, 1e9, 1, so neither the order of points nor the sign of a
  // segment's length can be relied on.
  for (const CurvePoints& points : {CurvePoints{}, CurvePoints{{{0, 0}, {1, 1}, {-3, 0}, {1e9f, 0}, {1, 1}}}})
    EXPECT_TRUE(std::isfinite(UserCurve(points).apply(0.5f)));
  EXPECT_EQ(UserCurve({{{0, 0}, {0.5f, 0.5f}, {NAN, 0}, {0.75f, 1}, {1, 1}}}).apply(-1), -1);
}

}  // namespace
}  // namespace k7z
