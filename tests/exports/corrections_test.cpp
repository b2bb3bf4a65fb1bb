// The optional raw stages, as a host switches them on.
#include <gtest/gtest.h>

#include <cmath>

#include "support/host_clip.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

constexpr uint32_t kWidth = 576, kHeight = 192;

// Calls change(x, y, sample) on what the sensor makes of an even grey.
template <typename Change>
ClipDescription greyClip(const Change& change) {
  SensorMosaic mosaic = photograph([](double, double) { return Light{0.18, 0.18, 0.18}; }, kWidth, kHeight);
  // Samples lie row by row, so i % kWidth is the column and i / kWidth the row. The cast drops the
  // fraction of what change returns.
  for (size_t i = 0; i < mosaic.samples.size(); ++i)
    mosaic.samples[i] = static_cast<uint16_t>(change(i % kWidth, i / kWidth, mosaic.samples[i]));
  return clipOfMosaic(mosaic, jpeg2000Encoder(), {.interPlaneMode = 2});
}

// The result lies from -0.5 up to but not including 0.5. It depends on the position alone, so each
// run sees the same noise.
double noiseAt(size_t x, size_t y) {
  return std::fmod(std::abs(std::sin(12.9898 * x + 78.233 * y)) * 43758.5453, 1) - 0.5;
}

class Corrections : public testing::Test {
 protected:
  HostClip open(const ClipDescription& description) { return HostClip(writeClip(description, folder_.path())); }

  // The settings come by value, so whatever a decode writes back into the record stays in this
  // copy, and the caller can change one field and decode again.
  static Picture decode(ClipHandle* clip, ClipProcessingRecord settings, DecodeMode mode) {
    Picture picture(clip, mode, PIXEL_RGB16);
    EXPECT_EQ(picture.decode(clip, 0, &settings), STATUS_OK);
    return picture;
  }

  TempFolder folder_;
};

TEST_F(Corrections, ThePlaneFilterLowersNoiseAtFullAndHalfSizeInEveryGeneration) {
  // The noise moves a sample by at most 1 percent either way.
  ClipDescription description = greyClip([](size_t x, size_t y, double v) { return v * (1 + 0.02 * noiseAt(x, y)); });
  description.tags.u8(188, 1);
  const HostClip clip = open(description);
  ASSERT_EQ(clip.settings().deb, 1);
  // Takes the green deviation from that of red and of blue, so noise common to all channels
  // cancels and only colour noise counts. The squares are summed, not averaged, so only pictures
  // of equal size compare.
  const auto colourNoise = [](const Picture& picture) {
    const Rgb mean = picture.patch(0, 0, 1, 1);
    double squares = 0;
    for (size_t i = 0; i < picture.width * picture.height; ++i) {
      const Rgb pixel = picture.at(i % picture.width, i / picture.width);
      for (const size_t c : {0, 2}) squares += std::pow(pixel[c] - mean[c] - (pixel[1] - mean[1]), 2);
    }
    return std::sqrt(squares);
  };
  for (const auto version : {COLOR_VERSION_3, COLOR_VERSION_4}) {
    for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_GOOD, DECODE_QUARTER_RES_GOOD}) {
      SCOPED_TRACE(nameOfCode(mode) + ", version code " + std::to_string(version));
      ClipProcessingRecord settings = clip.settings();
      settings.colorVersion = version;
      const Picture filtered = decode(clip, settings, mode);
      settings.deb = 0;
      const Picture plain = decode(clip, settings, mode);
      // At quarter size the switch must change nothing, down to the byte. At the larger sizes the
      // noise must fall while the mean colour stays.
      if (mode == DECODE_QUARTER_RES_GOOD) {
        EXPECT_TRUE(filtered.bytes == plain.bytes);
      } else {
        EXPECT_LT(colourNoise(filtered), 0.7 * colourNoise(plain));
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(filtered.patch(0, 0, 1, 1)[c], plain.patch(0, 0, 1, 1)[c], 0.002);
      }
    }
  }
}

TEST_F(Corrections, TheSeamClosesWhenTheClipOrTheHostAsks) {
  ClipDescription description = greyClip([](size_t x, size_t, double v) { return x < kWidth / 2 ? v : 1.02 * v; });
  description.tags.u8(262, 1);
  const HostClip clip = open(description);
  // Compares the fourth column on either side of the seam, clear of the pixels right beside it,
  // and adds up all rows so that a small step stands out.
  const auto stepOf = [](const Picture& picture) {
    double step = 0;
    for (size_t y = 0; y < picture.height; ++y)
      step += picture.at(picture.width / 2 + 3, y)[1] - picture.at(picture.width / 2 - 4, y)[1];
    return step;
  };
  for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_PREMIUM}) {
    ClipProcessingRecord settings = clip.settings();
    const double closed = stepOf(decode(clip, settings, mode));
    // Up to here the clip's own tag closed the seam. Switching it off gives the open step, which
    // must be positive for the comparison to hold.
    settings.maskLineAdjust = 0;
    EXPECT_LT(std::abs(closed), 0.1 * stepOf(decode(clip, settings, mode))) << nameOfCode(mode);
  }
}

TEST_F(Corrections, TheLensModelMovesAnEdgeWhenTheHostAsks) {
  // The recorded edge lies 0.7 of the half diagonal from the centre once corrected, where the scale is 1 - 0.2 x 0.49.
  const double corrected = 0.7 * std::hypot(kWidth, kHeight) / 2, recorded = corrected * (1 - 0.2 * 0.49) / 1.0001;
  ClipDescription description = clipOfScene(
      [&](double x, double) {
        return (x - 0.5) * kWidth < recorded ? Light{0.1, 0.1, 0.1} : Light{0.3, 0.3, 0.3};
      },
      kWidth, kHeight);
  description.tags.u8(251, 1).floats(252, {0, 0, -0.2f, 0.0001f});
  const auto edgeOf = [&](int32_t choice, DecodeMode mode) {
    const HostClip clip = open(description);
    ClipProcessingRecord settings = clip.settings();
    settings.lensCorrection = choice;
    const Picture picture = decode(clip, settings, mode);
    const auto green = [&](size_t x) { return picture.at(x, picture.height / 2)[1]; };
    // Walks right from the centre to the first column at least halfway between the dark and the
    // bright side. It ends by the last column, as long as the right side is the brighter one.
    size_t x = picture.width / 2;
    while (2 * green(x) < green(picture.width / 2) + green(picture.width - 1)) ++x;
    // Converts to full size columns from the centre: column 250 of 288 gives 500 - 288 = 212. One
    // column of a small picture spans several of these, hence the wider tolerances below.
    return static_cast<double>(x * kWidth / picture.width) - kWidth / 2.0;
  };
  EXPECT_NEAR(edgeOf(LENS_CORRECTION_ON, DECODE_FULL_RES_PREMIUM), corrected, 1.5);
  EXPECT_NEAR(edgeOf(LENS_CORRECTION_ON, DECODE_HALF_RES_GOOD), corrected, 2.5);
  // The model is not applied at quarter size, nor when the choice is left to the clip, although
  // the clip carries the model.
  EXPECT_NEAR(edgeOf(LENS_CORRECTION_ON, DECODE_QUARTER_RES_GOOD), recorded, 4);
  EXPECT_NEAR(edgeOf(LENS_CORRECTION_OF_CLIP, DECODE_FULL_RES_PREMIUM), recorded, 1.5);

  // A coefficient that is not a number switches the whole model off, and the decode still
  // succeeds.
  description.tags.floats(252, {0, NAN, -0.2f, 0});
  EXPECT_NEAR(edgeOf(LENS_CORRECTION_ON, DECODE_FULL_RES_PREMIUM), recorded, 1.5);
}

}  // namespace
}  // namespace k7z::test
