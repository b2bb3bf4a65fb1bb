/*
 * Checks how integer paint controls turn into the floating-point parameters of a grade. Each test
 * fills its own GradeSettings through the setters and reads the result back through the getters.
 * Where a control has a master and three channels, the master is added to each channel and the sum
 * is then held to the control's range. The selected output curve also matters, because it decides
 * which level counts as white. Sections that are switched off must read back as neutral, whatever
 * values they were given.
 */
#include "color/grade/grade_settings.h"

#include <gtest/gtest.h>

#include "../color_matchers.h"

namespace k7z {
namespace {

using testing::FloatNear;
using testing::Pointwise;

TEST(GradeSettings, SectionsThatAreOffLeaveThePictureAlone) {
  GradeSettings grade;
  const PaintLevels levels{5000, 1, 2, 3};
  grade.setFlare(levels, false);
  grade.setKnee(levels, levels, false);
  grade.setWhiteClip(levels, false);
  grade.setSaturation(0, false);
  grade.setKneeSaturation(0, false);
  grade.setDetail(5000, 0, 0, false);
  EXPECT_EQ(grade.flareParameters().offsets, Vec3());
  EXPECT_EQ(grade.kneeParameters().points, Vec3::all(1));
  EXPECT_EQ(grade.whiteClipLevels().value, Vec3::all(1));
  EXPECT_EQ(grade.saturationFactor(), 1);
  EXPECT_EQ(grade.kneeSaturationParameters().saturation, 1);
  // Entry 4 is the centre of the 3x3 kernel, so a weight of 1 there is the picture itself.
  EXPECT_EQ(grade.detailParameters().kernel[4], 1);
  // Low-key saturation was not set in this test. It starts out enabled, with a factor that changes
  // nothing.
  EXPECT_TRUE(grade.lowKeySaturationParameters().enabled);
  EXPECT_EQ(grade.lowKeySaturationParameters().saturation, 1);
}

TEST(GradeSettings, LevelsFollowTheOutputCurve) {
  const std::tuple<int32_t, float, float> curves[] = {
      {GAMMA_HDR2084, 0.1f, 0.609436f}, {GAMMA_BT1886, 1, 0.191037f}, {GAMMA_HLG, 1 / 4.2f, 0.418162f}};
  // White is the level of diffuse white on each curve, the reciprocal of its headroom: 0.1 goes
  // with a factor of 10, and 1 / 4.2 with 4.2.
  for (const auto& [gamma, white, clipSpan] : curves) {
    GradeSettings grade;
    grade.selectOutputCurve(gamma);
    grade.setWhiteGain(2000, {4000, 14000, 0, -6000});
    grade.setWhiteClip({5000, 9000, 0, -9000}, true);
    grade.setKnee({0, 10000, 0, -20000}, {-5000, 0, 5000, 15000}, true);
    grade.setLowKeySaturation(25000, -5, true);
    // The first argument and the master add 6000 to each channel, giving 20000, 6000 and 0. A step
    // of 20000 is a factor of ten, so green gets 10^0.3 = 1.995262.
    EXPECT_THAT(grade.whiteGainFactors(2), isNear(Vec3{10, 1.995262f, 1} * (2 * 1.1753197f * white), 1e-4f));
    // Red sums to 14000 and is held at 10000, the full span. Green at 5000 takes half of it, and
    // blue at -4000 cannot rise above 1.
    EXPECT_THAT(grade.whiteClipLevels().value, isNear({1 - clipSpan, 1 - clipSpan / 2, 1}, 3e-5f));
    EXPECT_THAT(grade.kneeParameters().points, isNear({white / 4, 0.475f + white / 8, 0.95f}, 1e-6f));
    // The slope runs in a straight line from 0.95 at -10000 to 0.13 at 10000, so the sums -5000, 0
    // and 10000 give these three.
    EXPECT_THAT(grade.kneeParameters().slopes, isNear({0.745f, 0.54f, 0.13f}, 1e-6f));
    EXPECT_FLOAT_EQ(grade.lowKeySaturationParameters().threshold, 0.04f * white);
    EXPECT_EQ(grade.lowKeySaturationParameters().saturation, 2);
    EXPECT_FLOAT_EQ(headroomFactor(grade.outputCurveType()) * white, 1);
    EXPECT_EQ(grade.whiteGainFactors(1e9f), Vec3::all(65536));
  }
}

TEST(GradeSettings, BlackAndFlare) {
  GradeSettings grade;
  // Red must not wrap round when the master is added to INT32_MAX. The sums are held to 10000
  // either way, so blue at -20000 becomes -0.033.
  grade.setBlack({10000, INT32_MAX, -5000, -30000});
  EXPECT_THAT(grade.blackOffsets(), isNear({0.033f, 0.0165f, -0.033f}, 1e-7f));

  grade.setFlare({2000, 2000, -2020, 20000}, true);
  EXPECT_EQ(grade.flareParameters().offsets, Vec3(-500, 2, -1200) / 32767);

  // The mean level is now 0.2126 * 2000 + 0.7152 * 1000 + 0.0722 * 4000 = 1429.
  grade.setWhiteBalanceGains(Vec3::all(1000));
  // The levels behind the mean are 1000 divided by a ratio: 1000 / 0.5 = 2000 for red and 1000 /
  // 0.25 = 4000 for blue.
  grade.applyGainRatios({0.5f, 0.25f, 1});
  EXPECT_THAT(grade.flareParameters().offsets, isNear(Vec3(-285, 1, -714) / 32767 * 1.1753197f, 1e-7f));
}

TEST(GradeSettings, Matrices) {
  GradeSettings grade;
  grade.setMultiMatrix({{{-20000, 5000}}}, true);
  const auto axes = grade.hueAxes();
  EXPECT_EQ(std::tuple(axes[0].phase, axes[0].saturation, axes[0].low, axes[0].high),
            std::tuple(-1, 0.5f, 11 / 16.0f, 12 / 16.0f));
  // The sixteen axes go round the hue circle from 11/16. Axis 4 ends at 1 rather than 0, and axis
  // 5 starts again at 0.
  EXPECT_TRUE(axes[4].high == 1 && axes[5].low == 0 && axes[15].enabled);

  grade.setUserMatrix({10000, -30000, 0, 0, 0, 5000}, true);
  EXPECT_THAT(grade.userMatrixTerms().value, testing::ElementsAre(0.2f, -0.2f, 0, 0, 0, 0.1f));
}

TEST(GradeSettings, DetailInBothForms) {
  GradeSettings grade;
  grade.setDetail(-10000, 0, 10000, true);
  // At the lowest level the kernel is a plain 3x3 average. At 5000 it sharpens, and 3 - 4 * 0.5 =
  // 1 keeps flat areas unchanged.
  EXPECT_THAT(grade.detailParameters().kernel, testing::Each(FloatNear(1 / 9.0f, 1e-7f)));
  grade.setDetail(5000, 0, 10000, true);
  DetailParameters detail = grade.detailParameters();
  EXPECT_THAT(detail.kernel, testing::ElementsAre(0, -0.5f, 0, -0.5f, 3, -0.5f, 0, -0.5f, 0));
  // Captures by reference, so after detail is assigned again below the same call reads the new
  // values.
  const auto numbers = [&] {
    return std::array{detail.level, detail.limitUp, detail.limitDown, detail.coring, detail.depth};
  };
  EXPECT_THAT(numbers(), Pointwise(FloatNear(1e-6f), {0.5f, 0.25f, 0.25f, 0.2f, 0.0f}));

  const DetailSection section{.level = 5000, .limit = 0, .white = 10000, .black = -20000, .crisp = -5000, .depth = 0};
  grade.setDetailExtended(section, true, true);
  detail = grade.detailParameters();
  EXPECT_TRUE(detail.extendedForm && detail.enabled);
  EXPECT_THAT(numbers(), Pointwise(FloatNear(1e-5f), {0.75f, 0.2f, 0.8f, 0.25f, 0.21431f}));
  // The same section without the last flag: depth falls to 0 while the form stays extended.
  grade.setDetailExtended(section, true, false);
  EXPECT_EQ(grade.detailParameters().depth, 0);
}

TEST(GradeSettings, TheSubsetAppliesOnlyWhenPresent) {
  GradeSettings grade;
  // Without GRADE_PRESENT the gamma bit is ignored, so the step keeps its default of 45.
  applyGradeSubset(grade, GRADE_GAMMA, {}, {.step = 50}, {});
  EXPECT_EQ(grade.gamma().value.step, 45);
  // The black gamma bit is missing from this mask, so its range of 9 is dropped and the default of
  // 3 remains.
  applyGradeSubset(grade, GRADE_PRESENT | GRADE_GAMMA | GRADE_USER_MATRIX, {.range = 9}, {.step = 50}, {7});
  EXPECT_EQ(std::tuple(grade.gamma().value.step, grade.blackGamma().value.range, grade.userMatrix().value[0]),
            std::tuple(50, 3, 7));
  EXPECT_TRUE(grade.gamma().enabled && !grade.blackGamma().enabled && grade.userMatrix().enabled);
}

}  // namespace
}  // namespace k7z
