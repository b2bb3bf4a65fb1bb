// Decodes at the colour versions other than 4.
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "support/host_clip.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

constexpr uint32_t kWidth = 256, kHeight = 128;
constexpr int kVersions[] = {2, 3, 5};  // A clip of version 1 is decoded at version 2.

// Items of the header.
constexpr uint16_t kSensorCode = 67, kFilter = 72, kNativeIso = 132, kColorVersion = 70, kGradeMask = 232;

Light midGrey(double, double) { return {0.18, 0.18, 0.18}; }

// Adds 0 to amplitude - 1 to each sample, so it also lifts the mean, by about 750 for an amplitude
// of 1500. The seed is fixed, so each call adds the same noise. A sum above 65535 would wrap round
// to dark.
SensorMosaic withNoise(SensorMosaic mosaic, int amplitude) {
  std::minstd_rand random(1);
  for (uint16_t& sample : mosaic.samples) sample = static_cast<uint16_t>(sample + random() % amplitude);
  return mosaic;
}

// A clip that decodes at this version unless the host asks for a later one.
ClipDescription clipOfVersion(int version, const SensorMosaic& mosaic, uint8_t interPlaneMode = 1) {
  ClipDescription clip = clipOfMosaic(mosaic, jpeg2000Encoder(), {.interPlaneMode = interPlaneMode});
  // The black level is stated twice, with the picture and in item 23 of the header, and the two
  // must agree.
  clip.pictures[0].blackLevel = 64;
  clip.tags.u16(23, 64).u8(kColorVersion, static_cast<uint8_t>(version));
  // Version 5 also gets a grade mask, in which bit 0 is set. Tests that add further bits keep this
  // one.
  if (version == 5) clip.tags.u16(kGradeMask, 1);
  if (version == 2) {
    clip.cameraModel = 1;
    clip.tags.u8(kSensorCode, 0).u32(kFilter, 0);
  }
  return clip;
}

class ColorVersions : public testing::Test {
 protected:
  HostClip open(ClipDescription description) {
    // The letters start again after 26 clips, so clip 26 is an A like clip 0. The counter moves on
    // only in the next line, which also gives each clip a folder of its own.
    description.name[3] = static_cast<char>('A' + clips_ % 26);  // Clips of one name share their pixel fixes.
    return HostClip(writeClip(description, folder_.path() + "/" + std::to_string(clips_++)));
  }

  static ClipProcessingRecord settingsOf(const HostClip& clip, int version) {
    ClipProcessingRecord settings = clip.settings();
    // The record counts versions from 0, so version 3 is written as 2. Asking for the clip's own
    // version keeps the host from raising it.
    settings.colorVersion = version - 1;
    settings.gammaCurve = GAMMA_REC709;
    settings.colorSpace = COLOR_SPACE_REC709;
    return settings;
  }

  // The settings are taken by value, so whatever the decode does to them stays out of the caller's
  // record. A failed decode is reported but still returns a picture, since gtest's ASSERT macros
  // need a function that returns void.
  static Picture decode(const HostClip& clip, ClipProcessingRecord settings, DecodeMode mode = DECODE_FULL_RES_PREMIUM,
                        OutputPixelType type = PIXEL_RGB16) {
    Picture picture(clip, mode, type);
    EXPECT_EQ(picture.decode(clip, 0, &settings), STATUS_OK);
    return picture;
  }

  // Treats the whole picture as a grid of one column and one row, and takes its single patch.
  static Rgb centreOf(const Picture& picture) { return picture.patch(0, 0, 1, 1); }

 private:
  TempFolder folder_;
  // Numbers the clips of one test. It starts at 0 each time because gtest builds a new fixture for
  // every test.
  int clips_ = 0;
};

// Calls visit(x, y) for every pixel.
void forEachPixel(const Picture& picture, const std::function<void(size_t, size_t)>& visit) {
  for (size_t y = 0; y < picture.height; ++y)
    for (size_t x = 0; x < picture.width; ++x) visit(x, y);
}

TEST_F(ColorVersions, AFlatFieldStaysFlatAtEveryDetailDenoiseSharpnessAndSize) {
  const SensorMosaic flat = photograph([](double, double) { return Light{0.3, 0.2, 0.12}; }, kWidth, kHeight);
  for (const int version : kVersions) {
    const HostClip clip = open(clipOfVersion(version, flat));
    ClipProcessingRecord settings = settingsOf(clip, version);
    const Rgb color = decode(clip, settings).at(0, 0);
    // Blue is the weakest channel of this light, so a picture that is flat only because it is
    // black cannot pass.
    EXPECT_GT(color[2], 0.02);
    for (const DecodeMode mode : kDecodeModes) {
      Picture first = decode(clip, settings, mode);
      size_t unlike = 0;
      // The comparison is exact and takes in the borders, where a filter that reads beyond the
      // picture would show first.
      forEachPixel(first, [&](size_t x, size_t y) { unlike += first.at(x, y) != first.at(0, 0); });
      EXPECT_EQ(unlike, 0u) << "version " << version << " " << nameOfCode(mode);
      EXPECT_THAT(first.at(0, 0), Pointwise(DoubleNear(0.003), color)) << version << " " << nameOfCode(mode);

      ClipProcessingRecord changed = settings;
      // The fields of the record serve as loop counters, which gives 3 x 7 x 4 = 84 decodes for
      // each mode and version. On a flat field none of these controls may alter a single byte.
      // ASSERT stops at the first difference instead of reporting hundreds.
      for (changed.detail = 0; changed.detail <= 2; ++changed.detail)
        for (changed.denoise = 0; changed.denoise <= 6; ++changed.denoise)
          for (changed.sharpness = 0; changed.sharpness <= 3; ++changed.sharpness)
            ASSERT_TRUE(decode(clip, changed, mode).bytes == first.bytes) << version << " " << nameOfCode(mode);
    }
  }
}

TEST_F(ColorVersions, EveryPixelTypeAndInterPlaneModeShowsTheSameChart) {
  const SensorMosaic chart = photograph(chartScene, kWidth, kHeight);
  for (const int version : kVersions) {
    std::optional<Picture> reference;
    for (const uint8_t interPlaneMode : {0, 1, 2}) {
      const HostClip clip = open(clipOfVersion(version, chart, interPlaneMode));
      const ClipProcessingRecord settings = settingsOf(clip, version);
      // The first decode of each version, at inter-plane mode 0, full size and 16 bits, is the
      // reference for all the others of that version.
      if (!reference) reference = decode(clip, settings);
      for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_PREMIUM, DECODE_QUARTER_RES_GOOD}) {
        for (const OutputPixelType type : std::span(kPixelTypes).first(8)) {
          // The plus turns the uint8_t into an int, which would otherwise be printed as a
          // character.
          SCOPED_TRACE(testing::Message() << version << " " << +interPlaneMode << nameOfCode(mode) << nameOfCode(type));
          const Picture picture = decode(clip, settings, mode, type);
          for (size_t patch = 0; patch < 8; ++patch) {
            // The chart has four columns and two rows, so patch 5 is column 1 of row 1.
            EXPECT_THAT(picture.patch(patch % 4, patch / 4, 4, 2),
                        Pointwise(DoubleNear(0.012), reference->patch(patch % 4, patch / 4, 4, 2)));
          }
        }
      }
    }
  }
}

TEST_F(ColorVersions, Version3HalfFloatsShowTheScene) {
  const HostClip clip = open(clipOfVersion(3, photograph(chartScene, kWidth, kHeight)));
  const Picture picture = decode(clip, settingsOf(clip, 3), DECODE_FULL_RES_PREMIUM, PIXEL_RGB_HALF);
  for (size_t patch = 0; patch < 8; ++patch) {
    const Light light = chartPatch(patch % 4, patch / 4);
    // Half floats are compared with the light of the scene itself, although settingsOf asks for
    // the Rec. 709 curve. The tolerance is 3% of the brightest channel and holds for all three: a
    // light of 0.3, 0.2, 0.12 would allow 0.009 in each.
    EXPECT_THAT(picture.patch(patch % 4, patch / 4, 4, 2),
                Pointwise(DoubleNear(0.03 * std::ranges::max(light)), light));
  }
}

TEST_F(ColorVersions, AMonochromeSensorStaysGrey) {
  ClipDescription description = clipOfVersion(3, {kWidth, kHeight, std::vector<uint16_t>(kWidth * kHeight, 9000)});
  description.tags.u8(kSensorCode, 5).u32(kFilter, 4).u16(kNativeIso, 800);
  const HostClip clip = open(description);
  // ISO 800 is 2.5 times unity gain, above a black of 1024 codes that the curve takes as 800.
  const double light = ((9000 - 1024) * 2.5 + 800) / 65535;
  for (const DecodeMode mode : kDecodeModes) {
    EXPECT_THAT(centreOf(decode(clip, settingsOf(clip, 3), mode)),
                testing::Each(DoubleNear(1.099 * std::pow(light, 0.45) - 0.099, 0.003)));
  }
}

TEST_F(ColorVersions, ExposureBrightensThePicture) {
  for (const int version : kVersions) {
    const HostClip clip = open(clipOfVersion(version, photograph(midGrey, kWidth, kHeight)));
    ClipProcessingRecord settings = settingsOf(clip, version);
    const double before = centreOf(decode(clip, settings))[1];
    settings.exposure += 1;
    const double after = centreOf(decode(clip, settings))[1];
    EXPECT_GT(after, before + 0.08) << version;
    if (version < 5) continue;
    // Version 5 has a second exposure control. Taking one stop off there must cancel the stop
    // added above.
    settings.exposureAdjust -= 1;
    EXPECT_NEAR(centreOf(decode(clip, settings))[1], before, 1e-3);
  }
}

TEST_F(ColorVersions, APixelFixChangesNothingAwayFromItsPixel) {
  // The noise matters: on an even field, a fix that also replaced other pixels with the mean of
  // their neighbours would leave no trace.
  SensorMosaic mosaic = withNoise(photograph(midGrey, kWidth, kHeight), 600);
  constexpr size_t kX = 101, kY = 60;  // A red site.
  // Set after the noise, so the stuck sample is exactly 40000.
  mosaic.samples[kY * kWidth + kX] = 40000;
  for (const int version : {2, 3}) {
    ClipDescription description = clipOfVersion(version, mosaic);
    const HostClip stuck = open(description);
    description.pixelMap = ClipPixelMap{.points = {{kX, kY}}};
    const HostClip fixed = open(description);
    // The shift takes a site of the sensor to its pixel in the output: at half size, column 101
    // and row 60 become 50 and 30.
    for (const auto& [mode, shift] : {std::pair{DECODE_FULL_RES_PREMIUM, 0}, {DECODE_HALF_RES_PREMIUM, 1}}) {
      SCOPED_TRACE(testing::Message() << version << " " << nameOfCode(mode));
      ClipProcessingRecord settings = settingsOf(stuck, version);
      // The filter for flashing pixels would hide the stuck pixel in the clip that has no pixel
      // map, and there would be nothing to compare.
      settings.flashingPixelAdjust = FLASHING_PIXEL_OFF;
      const Picture before = decode(stuck, settings, mode), after = decode(fixed, settings, mode);
      const size_t column = kX >> shift, row = kY >> shift;
      size_t changed = 0;
      forEachPixel(after, [&](size_t x, size_t y) {
        // True in the square of 5 x 5 pixels around the fix, which its neighbours' interpolation
        // may touch. One unsigned comparison covers both sides: for column 101, x = 99 gives 0 and
        // 103 gives 4, while 98 wraps round to a huge number.
        const bool near = x + 2 - column <= 4 && y + 2 - row <= 4;
        changed += !near && before.at(x, y) != after.at(x, y);
      });
      EXPECT_EQ(changed, 0u);
      EXPECT_GT(before.at(column, row)[0], centreOf(after)[0] + 0.2);
      EXPECT_NEAR(after.at(column, row)[0], centreOf(after)[0], 0.06);
      if (version < 3) continue;  // The first sensor has no such filter.
      settings.flashingPixelAdjust = FLASHING_PIXEL_FPSG;
      // Here the filter alone has to remove the pixel, as this clip has no map.
      EXPECT_NEAR(decode(stuck, settings, mode).at(column, row)[0], centreOf(after)[0], 0.06);
    }
  }
}

struct Spread {
  double mean = 0, variance = 0;
};

// The variance is the mean of the squares less the square of the mean: values 1 and 3 give 10 / 2
// - 4 = 1. The picture must not be empty, since the sums are divided by its pixel count.
Spread spreadOf(const Picture& picture, const std::function<double(const Rgb&)>& measure) {
  double sum = 0, squares = 0;
  forEachPixel(picture, [&](size_t x, size_t y) {
    const double value = measure(picture.at(x, y));
    sum += value;
    squares += value * value;
  });
  const auto count = static_cast<double>(picture.width * picture.height);
  return {sum / count, squares / count - sum * sum / count / count};
}

TEST_F(ColorVersions, DenoiseSmoothsColourAndDetailAndSharpnessRaiseContrast) {
  // The scene is grey, so the spread of red minus blue is colour noise and hardly any picture
  // content.
  const auto chroma = [](const Rgb& c) { return c[0] - c[2]; };
  const auto green = [](const Rgb& c) { return c[1]; };
  for (const int version : {2, 3}) {
    SCOPED_TRACE(version);
    const HostClip clip = open(clipOfVersion(version, withNoise(photograph(midGrey, kWidth, kHeight), 1500)));
    const ClipProcessingRecord plain = settingsOf(clip, version);
    ClipProcessingRecord settings = plain;
    const Spread noisy = spreadOf(decode(clip, plain), chroma);
    double variance = noisy.variance;
    // Each strength is compared with the one before it, so every step must smooth more than the
    // last. The mean must stay put, or the denoiser would be tinting the picture.
    for (settings.denoise = 1; settings.denoise <= 6; ++settings.denoise) {
      const Spread smoothed = spreadOf(decode(clip, settings), chroma);
      EXPECT_LT(smoothed.variance, variance);
      EXPECT_NEAR(smoothed.mean, noisy.mean, 0.004);
      variance = smoothed.variance;
    }
    EXPECT_LT(variance, noisy.variance / 3);

    // The loop has left denoise at 7, past its last strength, so each of the checks below starts
    // again from the plain settings.
    settings = plain;
    settings.detail = 0;
    EXPECT_LT(spreadOf(decode(clip, settings), green).variance, spreadOf(decode(clip, plain), green).variance);
    settings = plain;
    settings.sharpness = 3;
    for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_PREMIUM})
      EXPECT_GT(spreadOf(decode(clip, settings, mode), green).variance,
                spreadOf(decode(clip, plain, mode), green).variance);
  }
}

TEST_F(ColorVersions, Version5PaintsEachFrameWithItsOwnRecord) {
  ClipDescription description = clipOfVersion(5, photograph(chartScene, kWidth, kHeight));
  description.frameCount = 3;
  description.editTags = [](ClipTags& tags, size_t frame, int) {
    // A control takes a value and its own bit in the grade mask. Together with bit 0, saturation
    // makes the mask 9 and gamma makes it 65. Frame 0 has neither bit and shows the plain look.
    constexpr uint16_t kSaturation = 242, kGammaStep = 236, kSaturationOn = 1 << 3, kGammaOn = 1 << 6;
    if (frame == 1) tags.u16(kGradeMask, 1 | kSaturationOn).words(kSaturation, {0, 10000, 10000});
    if (frame == 2) tags.u16(kGradeMask, 1 | kGammaOn).u8(kGammaStep, 35);
  };
  const HostClip clip = open(description);
  std::vector<Picture> frames(3, Picture(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB16));
  // No settings are passed here, so each frame is painted from what the clip itself carries.
  for (size_t frame = 0; frame < 3; ++frame) ASSERT_EQ(frames[frame].decode(clip, frame), STATUS_OK);

  // Mid grey is raised by 1.175, lowered to about 0.17 by the look, and encoded for a display of gamma 2.4.
  EXPECT_THAT(frames[0].patch(1, 0, 4, 2), testing::Each(DoubleNear(0.478, 0.01)));
  // The first patch of the lower row is strongly red. At a saturation of 0 its three channels must
  // be exactly equal, not merely close.
  const Rgb red = frames[0].patch(0, 1, 4, 2), drained = frames[1].patch(0, 1, 4, 2);
  EXPECT_GT(red[0], red[1] + 0.3);
  EXPECT_THAT(drained, testing::Each(drained[0]));
  EXPECT_GT(frames[2].patch(1, 0, 4, 2)[1], frames[0].patch(1, 0, 4, 2)[1] + 0.03);
}

}  // namespace
}  // namespace k7z::test
