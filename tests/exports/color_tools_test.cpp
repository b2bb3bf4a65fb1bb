// The white-balance picker and the camera's matrices.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "support/host_clip.h"
#include "support/jpegxs_encoder.h"
#include "support/qrix_movie.h"
#include "support/xyz_camera.h"

namespace k7z::test {
namespace {

using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;

// Black bodies, by their published chromaticities.
const Light kGreyAt3200 = greyUnder(0.4234, 0.3990);
const Light kGreyAt5600 = greyUnder(0.3301, 0.3391);

class ColorTools : public testing::Test {
 protected:
  // Writes the clip to disk at once, so later edits to the description reach only clips opened
  // after them.
  HostClip open(const ClipDescription& description) { return HostClip(writeClip(description, folder_.path())); }

  TempFolder folder_;
};

// Picks the point, and expects a decode with the answer to be grey there.
ClipProcessingRecord pickGrey(const HostClip& clip, float x, float y) {
  ClipProcessingRecord record = clip.settings();
  // 9000 and 30 are far from the answers the tests expect, so a picker that returned OK without
  // writing the record would be noticed.
  record.kelvin = 9000;
  record.tint = 30;
  EXPECT_EQ(K7Z_AAS(clip, &record, 0, x, y), STATUS_OK);
  Picture picture(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB_HALF);
  EXPECT_EQ(picture.decode(clip, 0, &record), STATUS_OK);
  // x and y run from 0 to 1, and 1 must land on the last pixel, not past it. In a picture 68
  // pixels wide, 0.5 gives 33.5, which lround takes to column 34.
  const Rgb color = picture.at(std::lround(x * (picture.width - 1.0)), std::lround(y * (picture.height - 1.0)));
  // The tolerance is half a percent of green, so it means the same on bright and dark patches.
  EXPECT_THAT(color, Each(DoubleNear(color[1], 0.005 * color[1])));
  return record;
}

TEST_F(ColorTools, ThePickerFindsTheLightOnAGreyPatch) {
  // Four quadrants: 3200 K grey and a patch 100 codes below black on top, an off-white light and
  // 5600 K grey underneath.
  const HostClip clip = open(clipOfCameraCodes([](double x, double y) {
    return y < 0.5 ? (x < 0.5 ? kGreyAt3200 : Light{-100, -100, -100})
                   : (x < 0.5 ? greyUnder(0.33, 0.36) : kGreyAt5600);
  }));
  const ClipProcessingRecord tungsten = pickGrey(clip, 0, 0);
  EXPECT_NEAR(tungsten.kelvin, 3200, 10);
  EXPECT_NEAR(tungsten.tint, 0, 0.5);
  const ClipProcessingRecord daylight = pickGrey(clip, 1, 1);
  EXPECT_NEAR(daylight.kelvin, 5600, 25);
  EXPECT_NEAR(daylight.tint, 0, 0.5);
  // At nearly the same x as the 5600 K grey, this light has a y of 0.36 instead of 0.3391. It lies
  // off the black bodies, so kelvin alone cannot make it grey. Only the size of the tint is
  // checked.
  EXPECT_GT(std::abs(pickGrey(clip, 0.25f, 0.75f).tint), 5);

  // A patch below black has no colour to measure. The call still succeeds and writes an answer of
  // its own, compared here exactly.
  ClipProcessingRecord black = clip.settings();
  ASSERT_EQ(K7Z_AAS(clip, &black, 0, 0.75f, 0.25f), STATUS_OK);
  EXPECT_EQ(std::pair(black.kelvin, black.tint), std::pair(6502.0f, -2.3f));
}

TEST_F(ColorTools, ThePickerUsesAMoviesOwnColourModel) {
  constexpr int kWidth = 136, kHeight = 64;
  // Dividing by the gains makes the three colours equal again, at 2000, once the movie's gains are
  // applied.
  const double codes[] = {2000 / kMovieRedGain, 2000, 2000 / kMovieBlueGain};
  XsMosaic mosaic{kWidth, kHeight};
  // The parities of column and row add up to the index of the colour: 0 is red, 1 green, 2 blue.
  // Site 137 is column 1 of row 1, so it takes codes[2].
  for (int site = 0; site < kWidth * kHeight; ++site)
    mosaic.samples.push_back(static_cast<uint16_t>(1008 + codes[site % 2 + site / kWidth % 2]));
  writeFileBytes(folder_ / "a.mov", buildMovie(qrixMovie(encodeJpegXs(mosaic), kWidth, kHeight)).bytes);

  const ClipProcessingRecord record = pickGrey(HostClip(folder_ / "a.mov"), 0.5f, 0.5f);
  EXPECT_NEAR(record.kelvin, kMovieKelvin, 50);
  EXPECT_NEAR(record.tint, 0, 1);
}

TEST_F(ColorTools, ThePickerLeavesTheRecordAloneWhenItFails) {
  ClipDescription description = clipOfCameraCodes(kGreyAt3200);
  description.frameCount = 3;
  description.droppedFrames = {1};
  const HostClip clip = open(description);
  // Both clips go to the same folder while the first is still open, so the second carries another
  // name.
  description.name = "B001_C001_0101AB";
  description.tags.u8(67, 13);
  const HostClip monochrome = open(description);

  // The same record passes through each failing call below, and its kelvin must come out as it
  // went in.
  ClipProcessingRecord record = clip.settings();
  EXPECT_EQ(K7Z_AAS(clip, &record, 3, 0, 0), STATUS_OUT_OF_RANGE);
  // NAN is tried too because it compares false with both limits, so a check for x < 0 or x > 1
  // would let it through.
  for (const float outside : {1.0001f, -0.0001f, NAN}) {
    EXPECT_EQ(K7Z_AAS(clip, &record, 0, outside, 0), STATUS_OUT_OF_RANGE);
    EXPECT_EQ(K7Z_AAS(clip, &record, 0, 0, outside), STATUS_OUT_OF_RANGE);
  }
  EXPECT_EQ(K7Z_AAS(clip, &record, 1, 0, 0), STATUS_DECODE_FAILED);
  EXPECT_EQ(K7Z_AAS(monochrome, &record, 0, 0, 0), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(K7Z_AAS(HostClip(""), &record, 0, 0, 0), STATUS_NOT_LOADED);
  // With both pointers null, the complaint is about the record.
  EXPECT_EQ(K7Z_AAS(nullptr, nullptr, 0, 0, 0), STATUS_BAD_RECORD_HEADER);
  EXPECT_EQ(record.kelvin, 5600);
}

Rgb times(const float (&m)[9], const Rgb& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// It has no header, which is not asked of it.
constexpr ClipProcessingRecord kTungsten{.colorVersion = COLOR_VERSION_4,
                                         .kelvin = 3200,
                                         .gammaCurve = GAMMA_QLOG10,
                                         .colorSpace = COLOR_SPACE_ZAV_WIDE_GAMUT};

TEST_F(ColorTools, CameraMatricesMakeAGreyNeutral) {
  ClipDescription description = clipOfCameraCodes(kGreyAt3200);
  const HostClip clip = open(description);
  ColorMatricesRecord out;
  // Fills the record with a pattern, which shows afterwards what the call wrote: reserved keeps
  // its sevens, while the set that is not valid is cleared to 0.
  std::memset(&out, 7, sizeof out);
  ASSERT_EQ(K7Z_ADB(clip, 0, &kTungsten, &out), STATUS_OK);
  EXPECT_THAT(out.valid, ElementsAre(1, 0));
  EXPECT_THAT(out.reserved, Each(7));
  EXPECT_THAT(out.whiteBalance[1].forward, Each(0));
  // White balance comes first and the camera matrix second. The inverses below therefore run the
  // other way round, camera first.
  const Rgb grey = times(out.camera.forward, times(out.whiteBalance[0].forward, kGreyAt3200));
  EXPECT_THAT(grey, Each(DoubleNear(4000, 10)));
  EXPECT_THAT(times(out.whiteBalance[0].inverse, times(out.camera.inverse, grey)),
              testing::Pointwise(DoubleNear(0.1), kGreyAt3200));

  // The record still holds a valid set from the call above, so this also shows that a refusal
  // clears the valid flags.
  ClipProcessingRecord other = kTungsten;
  other.kelvin = NAN;
  EXPECT_EQ(K7Z_ADB(clip, 0, &other, &out), STATUS_NOT_SUPPORTED);
  EXPECT_THAT(out.valid, Each(0));
  // Each code now sits in the other's field. The kelvin is still NAN, so the changed status shows
  // that the bad codes take precedence over it.
  std::swap(other.gammaCurve, other.colorSpace);
  EXPECT_EQ(K7Z_ADB(clip, 0, &other, &out), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(K7Z_ADB(HostClip(""), 0, &other, &out), STATUS_NOT_LOADED);
  // Frame -1 asks about the whole clip, as the next test does, but other negative numbers have no
  // such meaning.
  for (const int64_t frame : {1, -2}) EXPECT_EQ(K7Z_ADB(clip, frame, &kTungsten, &out), STATUS_NOT_SUPPORTED);
  description.tags.u8(67, 18);
  EXPECT_EQ(K7Z_ADB(open(description), 0, &kTungsten, &out), STATUS_NOT_SUPPORTED);
}

TEST_F(ColorTools, CameraMatricesAreSoughtForBothSets) {
  const struct {
    uint8_t cameraModel;
    std::string_view keys;  // Of each frame: 1 has the ND filter in.
    int64_t frame;
    uint8_t first, second;
  } cases[] = {
      {27, "01", 1, 0, 1},          {27, "1", -1, 0, 1},          {27, "0001", -1, 1, 1}, {27, "0110", -1, 1, 0},
      {27, "1111110111", -1, 1, 1}, {27, "0101010110", -1, 1, 0}, {26, "10", -1, 1, 0},
  };
  ClipDescription description = clipOfCameraCodes(kGreyAt3200);
  for (const auto& c : cases) {
    description.cameraModel = c.cameraModel;
    description.frameCount = c.keys.size();
    // The lambda refers to the current case, so it is replaced on each round before the clip is
    // written.
    description.editTags = [&](ClipTags& tags, size_t frame, int) { tags.u16(105, c.keys[frame] == '1' ? 200 : 0); };
    ColorMatricesRecord out{};
    ASSERT_EQ(K7Z_ADB(open(description), c.frame, &kTungsten, &out), STATUS_OK) << c.keys;
    EXPECT_THAT(out.valid, ElementsAre(c.first, c.second)) << c.keys;
  }
}

}  // namespace
}  // namespace k7z::test
