/*
 * Checks the colour output path by numbers, from log codes to display signals. LutBuilder is
 * driven in two ways, baking the whole transform from its settings or applying the output stage to
 * a given lattice, and both have to agree. The transfer, roll-off and tone curves are also called
 * on their own, so that a wrong lattice can be traced to one stage. The tests share no state, and
 * each builds its own settings.
 */
#include <gtest/gtest.h>

#include "../color_matchers.h"
#include "color/math/transfer_functions.h"
#include "color/vym2/look.h"
#include "color/vym2/lut_builder.h"
#include "color/vym2/parametric_log.h"
#include "color/vym2/transfer_curve.h"

namespace k7z {
namespace {

bool allFinite(const Lut3D& lattice) {
  return std::ranges::all_of(lattice.entries(), [](const Lut3D::Entry& entry) { return isFinite(entry.color); });
}

TEST(OutputTransform, MapsKnownGreysForAStandardDisplay) {
  // With an edge of 19, thirds and halves are lattice points.
  const Lut3D lattice = LutBuilder({.rollOff = ROLL_OFF_SOFT}).bakeExportLattice(19);
  for (const auto& [code, expected] : {std::pair{0.0f, 0.0f}, {1 / 3.0f, 0.4442f}, {0.5f, 0.7588f}, {1.0f, 1.0f}})
    EXPECT_THAT(lattice.lookup(Vec3::all(code)), isNear(Vec3::all(expected), 0.002f)) << code;
}

// Greys pass the look and the gamut toe untouched, so only colours show them. The values come from a separate
// double-precision model of all the stages; the colours are skin and one near each corner of the hue polygon.
TEST(OutputTransform, MapsKnownColoursForStandardAndHdrDisplays) {
  // With 17 entries along an edge the lattice points lie at sixteenths, so the lookups below hit
  // stored entries. The tight tolerance then measures the transform and not interpolation.
  const Lut3D standard = LutBuilder({.rollOff = ROLL_OFF_SOFT}).bakeExportLattice(17);
  const Lut3D hdr = LutBuilder({.gamma = GammaCurve::Hdr2084User,
                                .colorSpace = ColorSpace::Rec2020,
                                .toneMap = TONE_MAP_LOW_CONTRAST,
                                .rollOff = ROLL_OFF_VERY_SOFT,
                                .peakNits = 1000})
                        .bakeExportLattice(17);
  // Each row holds an input in sixteenths, then the standard and the HDR result: {7, 5, 4} is the
  // code 0.4375, 0.3125, 0.25.
  const std::tuple<Vec3, Vec3, Vec3> colours[] = {
      {{7, 5, 4}, {0.7888f, 0.3541f, 0.1550f}, {0.4795f, 0.3275f, 0.2130f}},
      {{8, 3, 2}, {0.8965f, 0.1345f, 0.1654f}, {0.5495f, 0.2446f, 0.1790f}},
      {{4, 7, 3}, {0.0066f, 0.7458f, 0.0263f}, {0.2632f, 0.4954f, 0.0787f}},
      {{3, 6, 6}, {0.0035f, 0.5692f, 0.5546f}, {0.1317f, 0.3905f, 0.3957f}},
      {{3, 4, 8}, {0.0385f, 0.0329f, 0.8177f}, {0.0652f, 0.0436f, 0.5436f}},
      {{7, 3, 7}, {0.7657f, 0.0147f, 0.7147f}, {0.4421f, 0.0304f, 0.4748f}},
      {{9, 9, 4}, {0.8429f, 0.8719f, 0.1054f}, {0.5869f, 0.6078f, 0.2498f}}};
  for (const auto& [sixteenths, onStandard, onHdr] : colours) {
    EXPECT_THAT(standard.lookup(sixteenths / 16), isNear(onStandard, 4e-4f));
    EXPECT_THAT(hdr.lookup(sixteenths / 16), isNear(onHdr, 4e-4f));
  }
}

TEST(OutputTransform, EveryGammaGivesAFiniteLattice) {
  using enum ColorSpace;
  // Without a fixed count, a curve dropped from the list would just make the loop shorter.
  ASSERT_EQ(allGammaCurves().size(), 25u);
  for (const GammaTraits& gamma : allGammaCurves()) {
    for (const ColorSpace space : {Rec709, ZavWideGamutRgb, AcesAp0, XyzE, P3, ColorSpace{99}}) {
      SCOPED_TRACE(testing::Message() << gamma.name << " in space " << static_cast<int>(space));
      const LutBuilder builder({.gamma = gamma.id, .colorSpace = space});
      EXPECT_TRUE(allFinite(builder.bakeExportLattice(17)));
      EXPECT_TRUE(allFinite(builder.bakeOutputLattice(Lut3D(17))));
    }
  }
}

TEST(OutputTransform, LogOutputInTheWorkingSpaceIsTheIdentity) {
  const Lut3D identity(17);
  const Lut3D baked =
      LutBuilder({.gamma = GammaCurve::Qlog10, .colorSpace = ColorSpace::ZavWideGamutRgb}).bakeExportLattice(17);
  // A tolerance of 1e-6 leaves no room for a tone map, roll-off or gamut step: each has to drop
  // out here, though nothing in the settings switches it off.
  for (size_t i = 0; i < baked.entries().size(); ++i)
    ASSERT_THAT(baked.entries()[i].color, isNear(identity.entries()[i].color, 1e-6f)) << i;
}

TEST(OutputTransform, TablesStayCloseToDirectEvaluation) {
  using enum GammaCurve;
  for (const GammaCurve gamma : {Bt1886, Srgb, Hlg, Hdr2084User, Qlog10, Linear}) {
    const LutBuilder builder({.gamma = gamma, .peakNits = 1000});
    const Lut3D direct = builder.bakeExportLattice(33);
    const Lut3D tabled = builder.bakeOutputLattice(Lut3D(33));
    // These codes are whole thirty-seconds, such as 0.34375 = 11/32, and so lattice points at an
    // edge of 33. What differs is the tables against direct evaluation.
    for (const Vec3& codes :
         {Vec3::all(0.25f), Vec3::all(0.5f), Vec3{0.375f, 0.34375f, 0.3125f}, Vec3{0.40625f, 0.4375f, 0.46875f}})
      EXPECT_THAT(tabled.lookup(codes), isNear(direct.lookup(codes), 0.012f)) << static_cast<int>(gamma);
  }
}

TEST(OutputTransform, HighlightsEndAtTheDisplaysPeak) {
  const auto white = [](const OutputTransformSettings& settings) {
    const TransferCurve curve(settings, Evaluation::Direct);
    return curve.encode(curve.rollOff(200));
  };
  // On the ST 2084 curve 1000 nits is the signal 0.75183 and 4000 nits is 0.90257. The second case
  // shows that a curve with a fixed peak ignores peakNits = 400.
  EXPECT_NEAR(white({.gamma = GammaCurve::Hdr2084User, .peakNits = 1000}), 0.75183, 1e-4);
  EXPECT_NEAR(white({.gamma = GammaCurve::Hdr2084Peak1K, .peakNits = 400}), 0.75183, 1e-4);
  EXPECT_NEAR(white({.gamma = GammaCurve::Hdr2084Peak4K}), 0.90257, 1e-4);
  EXPECT_NEAR(white({.gamma = GammaCurve::Hlg}), 1, 1e-4);
  EXPECT_GT(white({.gamma = GammaCurve::Hdr2084User, .rollOff = ROLL_OFF_NONE}), 1);
  // The roll-off number 9 acts as none for this HDR curve, leaving white above 1, but as medium
  // for the default gamma.
  EXPECT_GT(white({.gamma = GammaCurve::Hdr2084User, .rollOff = 9}), 1);
  EXPECT_EQ(white({.rollOff = 9}), white({.rollOff = ROLL_OFF_MEDIUM}));
}

TEST(OutputTransform, ShouldersLeaveTheIdentitySmoothlyAndInvert) {
  const std::pair<int32_t, float> knees[] = {
      {ROLL_OFF_HARD, 0.328f}, {ROLL_OFF_MEDIUM, 0.174f}, {ROLL_OFF_SOFT, 0.091f}, {ROLL_OFF_VERY_SOFT, 0.046f}};
  for (const auto& [rollOff, knee] : knees) {
    const RollOffCurve curve = highlightRollOff(rollOff);
    EXPECT_EQ(curve.forward(knee * 0.98f), knee * 0.98f);
    EXPECT_NEAR(curve.forward(knee * 1.05f), knee * 1.05f, knee * 0.002f);
    EXPECT_LT(curve.forward(knee * 2), knee * 1.95f);
    EXPECT_NEAR(curve.forward(184.32f), 1, 0.002);
    EXPECT_NEAR(curve.inverse(curve.forward(2)), 2, 1e-3);
  }
}

TEST(OutputTransform, OutputRanges) {
  const auto mapped = [](GammaCurve gamma, OutputRange range, float y) {
    return 1023 * TransferCurve({.gamma = gamma, .range = range}, Evaluation::Direct).mapOutputRange(y);
  };
  EXPECT_NEAR(mapped(GammaCurve::Bt1886, OutputRange::LegalClamped, 1.2f), 940, 1e-3);
  EXPECT_NEAR(mapped(GammaCurve::Bt1886, OutputRange::LegalClamped, -0.1f), 64, 1e-3);
  // Unlike LegalClamped, OfCurve lets this curve run past the legal 940: 1.5 gives 64 + 1314 =
  // 1378. AcesCc has no legal scaling, so 1 is code 1023.
  EXPECT_NEAR(mapped(GammaCurve::Bt1886, OutputRange::OfCurve, 1.5f), 64 + 876 * 1.5, 1e-3);
  EXPECT_EQ(mapped(GammaCurve::AcesCc, OutputRange::OfCurve, 1), 1023);
}

TEST(Look, LatticeBeginsWithTheKnownEntries) {
  const auto entries = lookLattice().entries();
  // Red varies fastest, as these entries differ in red alone. Its grid starts below zero and is
  // uneven, with steps of 0.002143 and 0.002884.
  EXPECT_THAT(entries[0].color, isNear({-0.01f, -0.01f, -0.01f}, 1e-6f));
  EXPECT_THAT(entries[1].color, isNear({-0.007857f, -0.01f, -0.01f}, 1e-6f));
  EXPECT_THAT(entries[2].color, isNear({-0.004973f, -0.01f, -0.01f}, 1e-6f));
}

TEST(Look, LeavesGreysAloneAndTurnsOnlyTheRedOfWarmHues) {
  // The tolerance follows the grey, from 1e-6 at black to about 0.002 at 20. The added 0.01 keeps
  // it above zero at black.
  for (const float grey : {0.0f, 0.18f, 20.0f})
    EXPECT_THAT(lookGamutHue(Vec3::all(grey)), isNear(Vec3::all(grey), 1e-4f * (grey + 0.01f)));
  const Vec3 skin = lookHue({1.2f, 0.7f, 0.5f});
  EXPECT_GT(std::abs(skin[0] - 1.2f), 0.005f);
  EXPECT_EQ(skin[1], 0.7f);
  EXPECT_EQ(skin[2], 0.5f);
  EXPECT_EQ(lookHue({0.5f, 0.7f, 1.2f}), Vec3(0.5f, 0.7f, 1.2f));
}

TEST(Look, PureHuesAreWarpedLikeTheirNeighbours) {
  for (float low = 0.1f; low < 0.6f; low += 0.01f) {
    // In each of these hues two channels are equal, so code that picks a case by their order may
    // go either way. The nudge of 1e-4 breaks the tie, and a jump between the cases shows as a
    // difference above 1e-3.
    for (const Vec3& hue : {Vec3{0, 1, 0}, Vec3{0, 1, 1}, Vec3{1, 1, 0}}) {
      const auto look = [](const Vec3& codes) { return lookGamutHue(codes.map(qlog10Decode)).map(qlog10Encode); };
      const Vec3 codes = Vec3::all(low) + hue * 0.2f;
      ASSERT_THAT(look(codes), isNear(look(codes + Vec3{1e-4f, 0, -1e-4f}), 1e-3f));
    }
  }
}

TEST(ToneCurves, ParametricLogAndTheLookCurveKeepTheirAnchors) {
  const ParametricLog tenStops(10);
  // Ten stops above 0.18 is 0.18 * 1024 = 184.32, which the curve puts at 1. Decoding stops there,
  // so 1.5 gives 184.32 too.
  EXPECT_NEAR(tenStops.encode(0.18f), 1 / 3.0, 1e-6);
  EXPECT_NEAR(tenStops.encode(184.32f), 1, 1e-6);
  EXPECT_NEAR(tenStops.decodeUpToWhite(1.5f), 184.32, 1e-4);
  EXPECT_EQ(ParametricLog(2).decodeUpToWhite(0.7f), 0.7f);

  const LookToneCurve curve(4);
  EXPECT_EQ(curve.forward(0.01f), 0.01f);
  EXPECT_NEAR(curve.forward(2.88f), 1, 1e-5);
  for (float x = -0.05f; x < 0.5f; x += 0.001f) {
    ASSERT_NEAR(curve.inverse(curve.forward(x)), x, 1e-5);
    // A step of 0.001 has to raise the result by 0.0005 to 0.00102, so the curve keeps rising and
    // has no jump where its pieces meet.
    ASSERT_THAT(curve.forward(x + 0.001f) - curve.forward(x), testing::FloatNear(0.00076f, 0.00026f)) << x;
  }
}

}  // namespace
}  // namespace k7z
