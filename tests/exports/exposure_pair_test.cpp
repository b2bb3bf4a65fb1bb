/*
 * Checks how clips that hold two exposures of each frame are decoded, in two forms: a dual clip,
 * which is blended only when the request carries a blend record, and an extended one, which is
 * blended by a plain decode unless K7Z_ADE turns that off. The scenes are rows of grey steps on
 * both sides of the clipping point, so the brightness of a step tells which exposure it came from.
 * The tests compare blended pictures with the scene, with plain decodes or with the separate
 * tracks, and end with refused clips and requests.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "support/host_clip.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

using testing::DoubleNear;
using testing::Each;
using testing::Pointwise;

// Grey steps. The sensor clips from a light of about 8.
constexpr double kSteps[] = {0.05, 0.18, 1, 3, 14, 20, 28, 40};
constexpr size_t kStepCount = std::size(kSteps);

Light steps(double x, double) {
  // Needs x below 1, as x = 1 would index past the last step. With eight steps, x = 0.6 gives
  // index 4, a light of 14.
  const double light = kSteps[static_cast<size_t>(x * kStepCount)];
  return {light, light, light};
}

// The second exposure has a veil, by which its shadows can be told from those of the first.
Light veiledSteps(double x, double y) {
  // The veil lifts the darkest step from 0.05 to 0.08 but hardly changes the bright ones.
  const double light = steps(x, y)[0] + 0.03;
  return {light, light, light};
}

Rgb stepOf(const Picture& picture, size_t step) { return picture.patch(step, 0, kStepCount, 1); }

ExposureBlendRecord blendRecord(uint32_t method, float bias = 0) {
  return {EXPOSURE_BLEND_RECORD_VERSION, EXPOSURE_BLEND_RECORD_SIZE, method, bias};
}

class ExposurePair : public testing::Test {
 protected:
  enum Kind { kDual, kExtended };

  static ClipDescription describe(Kind kind) {
    // The pair is encoded once and each caller edits a copy. The version number is all that sets
    // the extended kind apart from the dual one.
    static const ClipDescription pair = clipOfExposures(steps, veiledSteps, 1024, 128, 4);
    ClipDescription clip = pair;
    if (kind == kExtended) clip.version = 0x601;
    return clip;
  }
  HostClip open(const ClipDescription& clip) {
    // A test may open several clips, so each goes into a numbered folder of its own and none
    // overwrites another.
    return HostClip(writeClip(clip, folder_.path() + "/" + std::to_string(++clips_)));
  }

  static Picture track(ClipHandle* clip, uint64_t index, DecodeMode mode, OutputPixelType type) {
    Picture picture(clip, mode, type);
    const FrameDecodeRequest request = picture.request();
    EXPECT_EQ(K7Z_AAM(clip, index, 0, &request), STATUS_OK);
    return picture;
  }

  // The record comes by value, so a corrected bias does not reach the caller. Tests that look at
  // the correction call the export directly. Settings are optional and are corrected in place.
  static ApiStatus blend(ClipHandle* clip, Picture& picture, ExposureBlendRecord record,
                         ClipProcessingRecord* settings = nullptr) {
    FrameDecodeRequest request = picture.request(settings);
    request.blend = &record;
    return K7Z_AAM(clip, 5, 0, &request);  // The track is not looked at.
  }

 private:
  TempFolder folder_;
  int clips_ = 0;
};

TEST_F(ExposurePair, ExtendedHighlightsBringBackWhatTheFirstExposureClipped) {
  // K7Z_ADE is not called here, so the blend must be on from the moment the clip is opened.
  const HostClip clip = open(describe(kExtended));
  for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_GOOD}) {
    const Picture picture = track(clip, 0, mode, PIXEL_RGB_HALF);
    // The tolerance is 2 percent of each step. At 0.05 that is 0.001, far less than the veil of
    // 0.03, so the shadows must come from the first exposure. Steps from 14 up are clipped there
    // and can only come from the second.
    for (size_t step = 0; step < kStepCount; ++step)
      EXPECT_THAT(stepOf(picture, step), Each(DoubleNear(kSteps[step], 0.02 * kSteps[step]))) << nameOfCode(mode);
  }
}

TEST_F(ExposurePair, ExtendedHighlightsKeepTheLookOfAPlainDecodeAndTheHostsRecord) {
  const HostClip clip = open(describe(kExtended));
  ClipProcessingRecord settings = clip.settings();
  settings.cdlSop[0] = {.slope = 1.2f, .offset = 0.02f, .power = 0.9f};
  settings.cdlSaturation = 0.7f;
  settings.colorVersion = COLOR_VERSION_3;
  // Kept to show at the end that the decodes left every byte of the host's record as it was.
  const ClipProcessingRecord before = settings;
  for (const OutputPixelType type : kPixelTypes) {
    SCOPED_TRACE(nameOfCode(type));
    Picture blended(clip, DECODE_HALF_RES_PREMIUM, type), plain = blended;
    K7Z_ADE(clip, 1);
    ASSERT_EQ(blended.decode(clip, 0, &settings), STATUS_OK);
    K7Z_ADE(clip, 0);
    ASSERT_EQ(plain.decode(clip, 0, &settings), STATUS_OK);
    // Only the steps 0.05, 0.18 and 1 are compared. They lie well below clipping, so blending must
    // not alter them, whatever the look does to them.
    for (size_t step = 0; step < 3; ++step)
      EXPECT_THAT(stepOf(blended, step), Pointwise(DoubleNear(0.002), stepOf(plain, step)));
  }
  EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
}

TEST_F(ExposurePair, BothBlendsCorrectTheHostsRecordInPlaceAsAPlainDecodeDoes) {
  for (const Kind kind : {kExtended, kDual}) {
    const HostClip clip = open(describe(kind));
    K7Z_ADE(clip, 1);
    ClipProcessingRecord plain = clip.settings();
    plain.colorVersion = COLOR_VERSION_3;
    plain.gradeEnabled = 0;
    // These values lie far outside their ranges and should be pulled back to 100000, -100 and
    // 25600.
    plain.kelvin = 1e9f;
    plain.tint = -1e9f;
    plain.iso = 1'000'000'000;
    // Copied before any decode, so both records start with the same faults and can be compared
    // byte by byte afterwards.
    ClipProcessingRecord blended = plain;
    // The quarter size gives the plain reference even while K7Z_ADE is on, because the blend
    // leaves that size alone.
    Picture quarter(clip, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16), half(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB16);
    ASSERT_EQ(quarter.decode(clip, 0, &plain), STATUS_OK);
    ASSERT_EQ(
        kind == kExtended ? half.decode(clip, 0, &blended) : blend(clip, half, blendRecord(BLEND_DUVEX), &blended),
        STATUS_OK);
    EXPECT_EQ(plain.kelvin, 100000);
    EXPECT_EQ(std::tuple(blended.kelvin, blended.tint, blended.iso), std::tuple(100000, -100, 25600)) << kind;
    EXPECT_EQ(std::memcmp(&blended, &plain, sizeof plain), 0) << kind;
  }
}

TEST_F(ExposurePair, ExtendedHighlightsChangeOnlyTheLargerSizes) {
  const HostClip clip = open(describe(kExtended));
  for (const DecodeMode mode : kDecodeModes) {
    K7Z_ADE(clip, 1);
    const Picture on = track(clip, 0, mode, PIXEL_RGB16);
    K7Z_ADE(clip, 0);
    // The clip is 1024 wide, so the full and half sizes must change with the switch, while the
    // smaller ones must match to the byte.
    EXPECT_EQ(on.bytes != track(clip, 0, mode, PIXEL_RGB16).bytes, on.width >= 512) << nameOfCode(mode);
  }
}

TEST_F(ExposurePair, ExtendedHighlightsServeAMonochromeSensorAndLeaveANarrowPictureAlone) {
  ClipDescription description = clipOfExposures(steps, steps, 200, 40, 4);
  description.version = 0x601;
  description.tags.u8(67, 5).u32(72, 4);  // Sensor and filter.
  const HostClip clip = open(description);
  // The full size is 200 wide and gets blended. The half size is 100 wide, below the limit of 128,
  // and must stay as it is.
  for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_PREMIUM}) {
    K7Z_ADE(clip, 1);
    const Picture blended = track(clip, 0, mode, PIXEL_RGB_HALF);
    K7Z_ADE(clip, 0);
    const Picture plain = track(clip, 0, mode, PIXEL_RGB_HALF);
    // Step 1 is mid grey, where blending must not shift the brightness. Step 7 has a light of 40
    // and must more than double once its clipped value is replaced.
    EXPECT_NEAR(stepOf(blended, 1)[1] / stepOf(plain, 1)[1], 1, 0.005);
    EXPECT_EQ(stepOf(blended, 7)[1] > 2 * stepOf(plain, 7)[1], blended.width >= 128);
  }
}

TEST_F(ExposurePair, TheSimpleBlendRunsFromOneTrackToTheOther) {
  const HostClip clip = open(clipOfExposures(chartScene, chartScene, 256, 128, 2));
  for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_QUARTER_RES_GOOD}) {
    for (const OutputPixelType type : kPixelTypes) {
      SCOPED_TRACE(nameOfCode(mode) + " " + nameOfCode(type));
      Picture picture(clip, mode, type);
      // The simple blend does not take these three layouts and has to say so.
      if (type == PIXEL_RGB16_BOTTOM_UP || type == PIXEL_RGB16_PLANAR || type == PIXEL_RGB_HALF_BOTTOM_UP) {
        EXPECT_EQ(blend(clip, picture, blendRecord(BLEND_DUVEX)), STATUS_INVALID_PARAMETER);
        continue;
      }
      const Picture first = track(clip, 0, mode, type), second = track(clip, 1, mode, type);
      // Makes sure the tracks differ enough for a blend to be told from either of them.
      EXPECT_GT(first.at(1, 1)[1], second.at(1, 1)[1] + 0.02);
      // The share of the first track is (1 + bias) / 2, so 1 gives the first alone, -1 the second
      // alone and 0.5 gives 0.75 of the first. The mix is made from output values, not from light.
      for (const float bias : {1.0f, -1.0f, 0.5f}) {
        ASSERT_EQ(blend(clip, picture, blendRecord(BLEND_DUVEX, bias)), STATUS_OK);
        // At either end these two types must return the track's bytes exactly; the others are held
        // to the tolerance below.
        if (std::abs(bias) == 1 && (type == PIXEL_RGB16 || type == PIXEL_RGB_HALF)) {
          EXPECT_TRUE(picture.bytes == (bias > 0 ? first : second).bytes);
        }
        // A row near the top and the very last one, so that a blend which stops early would show.
        for (const size_t y : {size_t{1}, picture.height - 1}) {
          for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(picture.at(1, y)[c], std::lerp(second.at(1, y)[c], first.at(1, y)[c], (1 + bias) / 2), 0.006);
        }
      }
    }
  }
}

TEST_F(ExposurePair, VelmotionMergesLightAndThenAppliesAFirstGenerationLook) {
  const HostClip clip = open(clipOfExposures(steps, steps, 256, 64, 4));
  ClipProcessingRecord settings = clip.settings();
  // Doubling the ISO from 800 doubles the linear result. The tolerance of 0.06 of the step is thus
  // 3 percent of what is expected.
  settings.iso = 1600;
  Picture linear(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB_HALF);
  ASSERT_EQ(blend(clip, linear, blendRecord(BLEND_VELMOTION), &settings), STATUS_OK);
  for (size_t step = 0; step < kStepCount; ++step)
    EXPECT_THAT(stepOf(linear, step), Each(DoubleNear(2 * kSteps[step], 0.06 * kSteps[step])));

  settings.iso = 800;
  settings.gammaCurve = GAMMA_QLOG10;
  // With a bias of 1 the light goes to the curve unchanged. With -1 it is compressed first: 20
  // becomes about 0.661, which the curve turns into 0.454.
  Picture straight(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB16), compressed = straight;
  Picture bytes(clip, DECODE_HALF_RES_PREMIUM, PIXEL_BGRA8_BOTTOM_UP);
  ASSERT_EQ(blend(clip, straight, blendRecord(BLEND_VELMOTION, 1), &settings), STATUS_OK);
  ASSERT_EQ(blend(clip, compressed, blendRecord(BLEND_VELMOTION, -1), &settings), STATUS_OK);
  EXPECT_THAT(stepOf(straight, 1), Each(DoubleNear(1.0 / 3, 0.01)));  // Mid grey.
  EXPECT_THAT(stepOf(compressed, 5), Each(DoubleNear(0.454, 0.01)));  // log10(1 + 20) / 2
  // The gain acts after the curve, so the red of mid grey falls from 1/3 to exactly half, 1/6.
  // Halving the light instead would give about 0.27.
  settings.liftGammaGain[0].gain = 0.5f;
  ASSERT_EQ(blend(clip, bytes, blendRecord(BLEND_VELMOTION, 1), &settings), STATUS_OK);
  EXPECT_THAT(stepOf(bytes, 1), Pointwise(DoubleNear(0.01), Rgb{1.0 / 6, 1.0 / 3, 1.0 / 3}));
}

TEST_F(ExposurePair, VelmotionTakesEveryOutputCodeOfVersion4) {
  const HostClip clip = open(clipOfExposures(steps, steps, 256, 64, 4));
  ClipProcessingRecord settings = clip.settings();
  settings.colorVersion = COLOR_VERSION_4;
  Picture picture(clip, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16);
  for (int32_t code = 0; code <= GAMMA_POWER_26; ++code) {
    settings.gammaCurve = code;
    // The colour space follows the curve code until its last value and then stays there, so one
    // loop covers both lists. Only the order of two steps is checked, as it holds for any rising
    // curve.
    settings.colorSpace = std::min<int32_t>(code, COLOR_SPACE_P3_D65);
    ASSERT_EQ(blend(clip, picture, blendRecord(BLEND_VELMOTION), &settings), STATUS_OK) << code;
    EXPECT_GT(stepOf(picture, 1)[1], stepOf(picture, 0)[1]) << code;
  }
}

TEST_F(ExposurePair, RefusesClipsThatCannotBeBlended) {
  // Runs either a blend by record or a plain decode, which is what starts the blend of an extended
  // clip.
  const auto status = [&](const ClipDescription& description, bool withRecord) {
    const HostClip clip = open(description);
    Picture picture(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB16);
    return withRecord ? blend(clip, picture, blendRecord(BLEND_DUVEX)) : picture.decode(clip);
  };
  EXPECT_EQ(status(clipOfScene(steps, 64, 32), true), STATUS_EXPOSURE_MISMATCH);
  // An extended clip refuses a blend record even though it holds two exposures.
  EXPECT_EQ(status(describe(kExtended), true), STATUS_EXPOSURE_MISMATCH);
  ClipDescription painted = describe(kExtended);
  painted.tags.u8(70, 5);  // Colour version.
  EXPECT_EQ(status(painted, false), STATUS_DECODE_FAILED);
  for (const Kind kind : {kDual, kExtended}) {
    ClipDescription close = describe(kind), damaged = describe(kind);
    close.tags.f32(100, 0.99f);
    // The same unsuitable tag value gets a different status from each kind, so a host cannot test
    // for one code alone.
    EXPECT_EQ(status(close, kind == kDual), kind == kDual ? STATUS_EXPOSURE_MISMATCH : STATUS_INTERNAL_ERROR);
    // Only the second exposure is cut short. The extended clip fails too, so its plain decode does
    // not fall back to the intact first exposure.
    damaged.secondPictures[0].tiles[0].components[0].data.resize(4);
    EXPECT_EQ(status(damaged, kind == kDual), STATUS_DECODE_FAILED);
  }
}

TEST_F(ExposurePair, ChecksTheRequest) {
  struct Case {
    std::function<void(FrameDecodeRequest&)> edit;
    ApiStatus dual, extended;
  };
  using Request = FrameDecodeRequest;
  // The last two edits matter only to a blend by record. An extended clip accepts colour version
  // 0, and its request has no record, so the final edit tests the pointer and does nothing.
  const Case cases[] = {
      {[](Request&) {}, STATUS_OK, STATUS_OK},
      {[](Request& r) { r.outputBuffer = nullptr; }, STATUS_BAD_BUFFER, STATUS_BAD_BUFFER},
      {[](Request& r) { --r.outputBufferSize; }, STATUS_BAD_BUFFER, STATUS_BAD_BUFFER},
      {[](Request& r) { r.pixelType = 7; }, STATUS_INVALID_PARAMETER, STATUS_INVALID_PARAMETER},
      {[](Request& r) { r.processing->gammaCurve = 22; }, STATUS_INVALID_PARAMETER, STATUS_INVALID_PARAMETER},
      {[](Request& r) { r.processing->colorVersion = 0; }, STATUS_INVALID_PARAMETER, STATUS_OK},
      {[](Request& r) { r.blend && (r.blend->method = 7); }, STATUS_INVALID_PARAMETER, STATUS_OK}};
  for (const Kind kind : {kDual, kExtended}) {
    ClipDescription description = describe(kind);
    // The two streams carry different ISO values, so the metadata shows which one was read last:
    // after a successful decode it must be 1600, from the second.
    description.editTags = [](ClipTags& tags, size_t, int stream) { tags.u16(59, stream == 0 ? 800 : 1600); };
    const HostClip clip = open(description);
    Picture picture(clip, DECODE_HALF_RES_PREMIUM, PIXEL_BGR8);
    for (const Case& test : cases) {
      // The case number is the distance from the start of the array, which works only because test
      // is a reference into it.
      SCOPED_TRACE(std::to_string(kind) + " case " + std::to_string(&test - cases));
      ClipProcessingRecord settings = clip.settings();
      ExposureBlendRecord record = blendRecord(BLEND_VELMOTION, 3.5f);
      const HostStore store;
      Request request = picture.request(&settings);
      request.blend = kind == kDual ? &record : nullptr;
      request.metadata = store;
      test.edit(request);
      // A frame beyond the end is reported ahead of any fault in the request, even a missing
      // buffer.
      EXPECT_EQ(K7Z_AAI(clip, 1, &request), STATUS_OUT_OF_RANGE);
      const ApiStatus status = K7Z_AAI(clip, 0, &request);
      EXPECT_EQ(status, kind == kDual ? test.dual : test.extended);
      // The bias of 3.5 is limited to 1 in the host's record even when the request is refused. For
      // the extended kind the record is never passed and so keeps its value.
      EXPECT_EQ(record.bias, kind == kDual ? 1 : 3.5f);
      // A refused request must leave the metadata store empty.
      EXPECT_EQ(store.text("iso"), status == STATUS_OK ? "1600" : "");
    }
    EXPECT_EQ(blend(HostClip("missing.K7Z"), picture, blendRecord(BLEND_DUVEX)), STATUS_NOT_LOADED);
  }
}

}  // namespace
}  // namespace k7z::test
