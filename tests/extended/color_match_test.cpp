/*
 * Checks how clips are matched in colour by gains for red, green and blue. Synthetic clips with
 * known camera codes go to K7Z_SAG as picks, each a clip, a frame and a position from 0 to 1; it
 * measures the picks and stores gains on the clips. The tests then read the gains back with
 * K7Z_ACZ, or decode pictures to see their effect. Gains stay on a clip between calls, so each
 * test gets fresh clips from the fixture.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "support/host_clip.h"
#include "support/xyz_camera.h"

namespace k7z::test {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

// Nothing for a clip without gains.
std::vector<double> gainsOf(ClipHandle* clip) {
  // K7Z_ACZ returns false for a clip without gains, and the empty vector lets a test tell that
  // from gains of 1.
  ColorMatchRecord record{};
  if (!K7Z_ACZ(clip, &record, COLOR_MATCH_EXPORT)) return {};
  return {record.redGain, record.greenGain, record.blueGain};
}

auto areGains(const Rgb& gains) { return Pointwise(DoubleNear(0.005), gains); }

// Decodes with fixed version, curve and colour space, so that two results differ only through the
// clips and their gains.
Rgb colorAtVersion3(const HostClip& clip) {
  ClipProcessingRecord settings = clip.settings();
  settings.colorVersion = COLOR_VERSION_3;
  settings.gammaCurve = GAMMA_REC709;
  settings.colorSpace = COLOR_SPACE_REC709;
  Picture picture(clip, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16);
  EXPECT_EQ(picture.decode(clip, 0, &settings), STATUS_OK);
  return picture.at(20, 10);
}

class ColorMatch : public testing::Test {
 protected:
  HostClip open(const char* name, ClipDescription description) {
    description.tags.u8(70, 3);
    return HostClip(writeClip(description, folder_ / name));
  }

  // Members are initialised in this order: open() writes into the folder, and the picks take their
  // handles from the clips, so neither may move up.
  TempFolder folder_;
  const HostClip blue_ = open("blue", clipOfCameraCodes({1000, 2000, 4000}));
  const HostClip even_ = open("even", clipOfCameraCodes({2000, 2000, 2000}));
  ColorMatchPick picks_[2] = {{blue_, 0, 0.5f, 0.5f}, {even_, 0, 1, 0}};
};

TEST_F(ColorMatch, BringsClipsToTheirMeanOrToOneOfThem) {
  // A reference of -1 aims at the mean of the picks, here 1500, 2000 and 3000. Blue's red gain is
  // therefore 1500 / 1000 = 1.5 and its blue gain 3000 / 4000 = 0.75.
  ASSERT_EQ(K7Z_SAG(picks_, 2, -1), STATUS_OK);
  EXPECT_THAT(gainsOf(blue_), areGains({1.5, 1, 0.75}));
  EXPECT_THAT(gainsOf(even_), areGains({0.75, 1, 1.5}));

  ASSERT_EQ(K7Z_SAG(picks_, 2, 1), STATUS_OK);  // The gains that are there do not enter the measurement.
  EXPECT_THAT(gainsOf(blue_), areGains({2, 1, 0.5}));
  EXPECT_THAT(gainsOf(even_), testing::Each(1));
}

TEST_F(ColorMatch, MeasuresNineByNinePixelsCutAtTheEdges) {
  // At quarter size, red rises by 100 with each of 64 columns, blue with each of 32 rows, and green with the square of
  // the distance from column 32.
  const HostClip ramps = open("ramps", clipOfCameraCodes([](double x, double y) {
                                return Light{1000 + 6400 * x, 2000 + 20 * std::pow(64 * x - 32, 2), 1000 + 3200 * y};
                              }));
  // With the ramps as reference, the gains of the even clip are the measured colour divided by
  // 2000, so multiplying by 2000 gives the measurement back.
  const auto measure = [&](float x, float y) {
    picks_[0] = {ramps, 0, x, y};
    EXPECT_EQ(K7Z_SAG(picks_, 2, 0), STATUS_OK);
    const std::vector<double> gains = gainsOf(even_);
    return Rgb{2000 * gains.at(0), 2000 * gains.at(1), 2000 * gains.at(2)};
  };
  // At the left edge the nine columns are cut to 0 to 4, whose mean index 2 gives about 1200, plus
  // 25 for a quarter of a column. At the bottom, rows 27 to 31 give 1000 + 2900 + 25 = 3925.
  EXPECT_THAT(measure(0, 1), testing::ElementsAre(DoubleNear(1225, 20), testing::_, DoubleNear(3925, 20)));
  EXPECT_THAT(measure(1, 0), testing::ElementsAre(DoubleNear(7125, 20), testing::_, DoubleNear(1225, 20)));
  // A linear ramp has the same mean for any centred width, so green proves the nine columns: the
  // squares of -4 to 4 add up to 60, and their mean is 60 / 9.
  EXPECT_THAT(measure(0.5f, 0.5f), Pointwise(DoubleNear(20), Rgb{4225, 2000 + 20 * 60.0 / 9, 2625}));
}

TEST_F(ColorMatch, MatchedClipsLookAlikeUntilItIsSwitchedOff) {
  const HostClip warm = open("warm", clipOfCameraCodes({2300, 2900, 2000}));
  const HostClip cool = open("cool", clipOfCameraCodes({1900, 3000, 2500}));
  const auto pickedKelvin = [](const HostClip& clip) {
    ClipProcessingRecord record = clip.settings();
    EXPECT_EQ(K7Z_AAS(clip, &record, 0, 0.5f, 0.5f), STATUS_OK);
    return record.kelvin;
  };
  const Rgb unmatched = colorAtVersion3(warm);
  EXPECT_GT(unmatched[0], colorAtVersion3(cool)[0] + 0.05);
  // Switching matching on does not by itself give a clip gains.
  K7Z_ACY(warm, 1);
  EXPECT_FALSE(K7Z_ACS(warm, CLIP_HAS_COLOR_MATCH));

  const ColorMatchPick picks[] = {{cool, 0, 0.5f, 0.5f}, {warm, 0, 0.5f, 0.5f}};
  // Reference 0 is the cool clip, so warm is the one that moves.
  ASSERT_EQ(K7Z_SAG(picks, 2, 0), STATUS_OK);
  EXPECT_THAT(colorAtVersion3(warm), Pointwise(DoubleNear(0.003), colorAtVersion3(cool)));
  EXPECT_NEAR(pickedKelvin(warm), pickedKelvin(cool), 1);

  // Switching off keeps the gains: the clip still reports a match, its picture is again exactly
  // the unmatched one, and switching on below needs no new measurement.
  K7Z_ACY(warm, 0);
  EXPECT_TRUE(K7Z_ACS(warm, CLIP_HAS_COLOR_MATCH));
  EXPECT_EQ(colorAtVersion3(warm), unmatched);
  EXPECT_LT(pickedKelvin(warm), pickedKelvin(cool) - 1000);
  K7Z_ACY(warm, 1);
  EXPECT_NE(colorAtVersion3(warm), unmatched);
}

TEST_F(ColorMatch, ABlackChannelKeepsItsGain) {
  // Red lies below zero here, where no ratio makes sense, so its gain stays 1 in both directions.
  // Green and blue are matched as usual, 2000 / 1000 = 2 one way and 0.5 the other.
  const HostClip dark = open("dark", clipOfCameraCodes({-200, 1000, 1000}));
  picks_[0].clip = dark;
  ASSERT_EQ(K7Z_SAG(picks_, 2, 1), STATUS_OK);
  EXPECT_THAT(gainsOf(dark), areGains({1, 2, 2}));
  ASSERT_EQ(K7Z_SAG(picks_, 2, 0), STATUS_OK);
  EXPECT_THAT(gainsOf(even_), areGains({1, 0.5, 0.5}));
}

TEST_F(ColorMatch, AFailureChangesNoClip) {
  ClipDescription description = clipOfCameraCodes({2000, 2000, 2000});
  description.frameCount = 3;
  // Frame 1 exists but has no picture, so the last case passes the range checks and fails only
  // when the frame is decoded.
  description.droppedFrames = {1};
  const HostClip damaged = open("damaged", description);
  const HostClip missing("");
  const struct {
    ApiStatus status;
    ColorMatchPick second;
    uint64_t count = 2;
    int32_t reference = -1;
  } cases[] = {
      {STATUS_OUT_OF_RANGE, picks_[1], 1},          {STATUS_OUT_OF_RANGE, picks_[1], 2, 2},
      {STATUS_OUT_OF_RANGE, picks_[1], 2, -2},      {STATUS_OUT_OF_RANGE, {even_, 1, 0, 0}},
      {STATUS_OUT_OF_RANGE, {even_, 0, 1.001f, 0}}, {STATUS_OUT_OF_RANGE, {even_, 0, 0, NAN}},
      {STATUS_NOT_LOADED, {missing, 0, 0, 0}},      {STATUS_NOT_LOADED, {nullptr, 0, 0, 0}},
      {STATUS_DECODE_FAILED, {damaged, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    const ColorMatchPick picks[] = {picks_[0], c.second};
    EXPECT_EQ(K7Z_SAG(picks, c.count, c.reference), c.status) << "case " << &c - cases;
  }
  EXPECT_EQ(K7Z_SAG(nullptr, 2, -1), STATUS_INVALID_PARAMETER);
  // The first pick is valid in each case, so blue_ would show gains if any were stored before all
  // picks had been measured.
  for (const HostClip* clip : {&blue_, &even_, &damaged}) EXPECT_THAT(gainsOf(*clip), testing::IsEmpty());
}

TEST_F(ColorMatch, OnlyAnUnchangedRecordIsImported) {
  ASSERT_EQ(K7Z_SAG(picks_, 2, 1), STATUS_OK);
  ColorMatchRecord record{};
  ASSERT_TRUE(K7Z_ACZ(blue_, &record, COLOR_MATCH_EXPORT));
  const HostClip again = open("again", clipOfCameraCodes({1000, 2000, 4000}));

  // Flips one bit in each byte in turn, the check byte and the unused ones included, and each such
  // record must be refused.
  for (size_t byte = 0; byte < sizeof record; ++byte) {
    ColorMatchRecord changed = record;
    reinterpret_cast<uint8_t*>(&changed)[byte] ^= 0x10;
    EXPECT_FALSE(K7Z_ACZ(again, &changed, COLOR_MATCH_IMPORT)) << byte;
  }
  // Records that hosts have stored must stay valid: gains of 1, 2 and 0.5, then the same with an infinite red.
  ColorMatchRecord stored{0x5A ^ 0x80 ^ 0x40, 1, {}, 1, 2, 0.5f};
  // The top byte of red goes from 0x3F for 1 to 0x7F for infinity. The check changes by the same
  // bit, 0x40, so it still fits, and the record is refused for its value.
  ColorMatchRecord infinite{uint8_t(stored.check ^ 0x40), 1, {}, INFINITY, 2, 0.5f};
  EXPECT_FALSE(K7Z_ACZ(again, &infinite, COLOR_MATCH_IMPORT));
  EXPECT_THAT(gainsOf(again), testing::IsEmpty());
  EXPECT_TRUE(K7Z_ACZ(again, &stored, COLOR_MATCH_IMPORT));

  // Replaces the stored gains that were imported just before, hence the exact comparison with
  // blue_.
  EXPECT_TRUE(K7Z_ACZ(again, &record, COLOR_MATCH_IMPORT));
  EXPECT_EQ(gainsOf(again), gainsOf(blue_));
  EXPECT_EQ(colorAtVersion3(again), colorAtVersion3(blue_));
}

}  // namespace
}  // namespace k7z::test
