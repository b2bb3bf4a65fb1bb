/*
 * Follows a camera's grade record from its tags to three results: the broadcast_settings text, the
 * fields of ClipInfo and the state of GradeSettings. gradeItems() builds one full set of items
 * under a chosen section mask, and the tests vary that mask or replace single items. The text
 * tests decode through textAfter(), the others through infoAfter(). The last test also sets the
 * same grade by hand and compares what the two settings objects compute.
 */
#include <gmock/gmock.h>

#include "color/grade/grade_settings.h"
#include "header_fixture.h"

namespace k7z::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

constexpr uint16_t kEverySection = 0x1FFF;

// Every value differs, so that no two can change places unseen.
Tags gradeItems(uint16_t mask) {
  // The words form 16 pairs of phase and saturation, counted from zero: index 18 is the phase of
  // axis 9 and index 21 the saturation of axis 10, shown below as 0.090 and 0.100.
  std::vector<uint16_t> multiMatrix(32);
  multiMatrix[18] = 900, multiMatrix[21] = 1000;
  // Most words count ten-thousandths. 0xFFE7 is read as signed, -25, but 40000 and 50000 must stay
  // unsigned to give 4.000 and 5.000; as signed words they would turn negative.
  return Tags()
      .u16(232, mask)
      .words(233, {0xFFE7, 5000, 10, 20})
      .words(235, {110, 120, 130, 140})
      .u8(234, 1)
      .words(237, {210, 220, 230, 240})
      .u8(236, 245)
      .words(239, {3000, 100, 200, 300, 400})
      .words(240, {310, 320, 330, 340})
      .words(241, {410, 420, 430, 440, 450, 460, 470, 480})
      .words(242, {10000, 40000, 530})
      .u8(243, 9)
      .words(244, {610, 620, 630, 50000})
      .words(246, {710, 720, 730, 740, 750, 760})
      .words(245, multiMatrix)
      .words(249, {810, 820, 830, 840, 850, 860})
      .floats(263, {2, 1, 3})
      .raw(247, {13})
      .raw(248, {14});
}

std::string textAfter(const Tags& tags) {
  Header header;
  EXPECT_TRUE(header.decode(tags));
  return header.store.getString("broadcast_settings");
}

// The order of the text is not the order of the words. Knee words alternate point and slope, and
// the third detail word, 830, is crispness, printed after white and black.
TEST(CameraGrade, TheTextListsEverySection) {
  EXPECT_EQ(textAfter(gradeItems(kEverySection & ~GRADE_MULTI_MATRIX)), R"(Black       : M    -0.002
              R     0.500
              G     0.001
              B     0.002
Black Gamma : Range Low Mid
              M     0.011
              R O   0.012
              G O   0.013
              B O   0.014
Flare       : M     0.031
              R     0.032
              G     0.033
              B     0.034
Gamma       : Step  2.45
              M O   0.021
              R O   0.022
              G O   0.023
              B O   0.024
Knee        : M P   0.041
              M S   0.042
              R P   0.043
              R S   0.044
              G P   0.045
              G S   0.046
              B P   0.047
              B S   0.048
              Sat   0.053
Low Key Sat : Range Unknown
              Sat   4.000
User Matrix : GR_R  0.071
              BR_R  0.072
              RG_G  0.073
              BG_G  0.074
              RB_B  0.075
              GB_B  0.076
Saturation  : 1.000
White Gain  : Step  3.0
              M     0.1
              R     0.2
              G     0.3
              B     0.4
White Clip  : M     0.061
              R     0.062
              G     0.063
              B     5.000
Detail      : Lvl   0.081
              Lmt   0.082
               Wht  0.084
               Blk  0.085
              Crsp  0.083
              Dep   0.086)");
}

TEST(CameraGrade, TheTextFollowsTheMask) {
  EXPECT_EQ(textAfter(gradeItems(kEverySection & ~GRADE_PRESENT)), "");
  EXPECT_EQ(std::ranges::count(textAfter(gradeItems(GRADE_PRESENT)), '\n'), 9);
  // Without the step items 234 and 236 both gamma sections must go, although their mask bits are
  // still set; the substring matches either heading.
  EXPECT_THAT(textAfter(gradeItems(kEverySection).erase(234).erase(236)), Not(HasSubstr("Gamma")));
  EXPECT_THAT(textAfter(gradeItems(GRADE_PRESENT | GRADE_KNEE_SATURATION)), HasSubstr("Knee        : Sat   0.053\n"));
  EXPECT_THAT(
      textAfter(gradeItems(kEverySection)),
      HasSubstr("9  P  0.090\n               SAT  0.000\n              10 P  0.000\n               SAT  0.100\n"));
  // A detail item cut to two words keeps level and limit, loses the white, black and depth lines,
  // and shows crispness as zero.
  EXPECT_THAT(textAfter(gradeItems(kEverySection).words(249, {10, 20})),
              EndsWith("Lmt   0.002\n              Crsp  0.000"));
  // With ten words the item holds 32-bit values, high word first: 0xFFFF and 0xF448 join to
  // 0xFFFFF448, which is -3000 and prints as -3.0.
  EXPECT_THAT(textAfter(gradeItems(1).words(239, {0xFFFF, 0xF448, 0, 0, 0, 0, 0, 0, 1, 0})), HasSubstr("Step -3.0\n"));
}

TEST(CameraGrade, SelectsColorVersion5AndItsOutput) {
  const ClipInfo info = infoAfter(gradeItems(GRADE_PRESENT).u8(251, 1));
  EXPECT_EQ(std::pair(info.look.colorVersion, info.look.defaultColorVersion), std::pair(4, 5));
  // These are the values that gradeItems() puts in items 247 and 248.
  EXPECT_EQ(std::pair(info.gradeColorSpace, info.gradeGamma), std::pair(13, 14));
  EXPECT_EQ(info.lensDistortionMode, 0);
}

TEST(CameraGrade, ReachesTheGradeSettings) {
  const ClipInfo info = infoAfter(gradeItems(kEverySection));
  GradeSettings applied;
  // With the GRADE_PRESENT bit cleared, the other section bits must not change the gamma, which
  // still equals that of fresh settings.
  applyGradeRecord(applied, kEverySection & ~GRADE_PRESENT, info.grade, true);
  EXPECT_EQ(readGradeResults(applied).gamma, readGradeResults(GradeSettings()).gamma);

  applyGradeRecord(applied, kEverySection, info.grade, true);
  const GradeResults results = readGradeResults(applied);
  EXPECT_EQ(results.blackGamma, (BlackGammaSection{{110, 120, 130, 140}, 1}));
  EXPECT_EQ(results.gamma, (GammaSection{245, {210, 220, 230, 240}}));
  EXPECT_EQ(results.userMatrix, (UserMatrixSection{710, 720, 730, 740, 750, 760}));

  // The same numbers as in gradeItems(), with the first black word written as its signed value.
  // The knee's alternating words are split here into points and slopes.
  GradeSettings byHand;
  byHand.setBlack({-25, 5000, 10, 20});
  byHand.setWhiteGain(3000, {100, 200, 300, 400});
  byHand.setWhiteBalanceGains({2, 1, 3});
  byHand.setFlare({310, 320, 330, 340}, true);
  byHand.setKnee({410, 430, 450, 470}, {420, 440, 460, 480}, true);
  byHand.setDetailExtended({.level = 810, .limit = 820, .white = 840, .black = 850, .crisp = 830, .depth = 860}, true,
                           true);
  // Compares computed values, not the stored inputs, so both routes must lead to the same
  // processing.
  const auto summary = [](const GradeSettings& s) {
    const DetailParameters detail = s.detailParameters();
    return std::tuple(s.blackOffsets(), s.whiteGainFactors(1), s.flareParameters().offsets, s.kneeParameters().points,
                      s.kneeParameters().slopes, detail.limitUp, detail.limitDown, detail.coring, detail.depth);
  };
  EXPECT_EQ(summary(applied), summary(byHand));
  EXPECT_GT(applied.hueAxes()[9].phase, 0);
}

}  // namespace
}  // namespace k7z::test
