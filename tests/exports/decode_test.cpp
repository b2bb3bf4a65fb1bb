/*
 * Decodes clips through the exported calls and compares the averaged patches of a colour chart
 * with the light that went in. Most clips start as a scene function, become a description that a
 * test may alter, are written to a temporary folder and are then opened as a host would open them;
 * one test reads stored clips instead. The tests cover sizes, pixel types, codecs and file
 * versions, then refused requests, damaged or misfitting frames and use from several threads.
 */
#include <gmock/gmock.h>
#include <openjpeg.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "support/dct_encoder.h"
#include "support/host_clip.h"
#include "support/openjpeg_peer.h"
#include "support/scenes.h"
#include "support/wavelet_encoder.h"

namespace k7z::test {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

// The trace names the patch in any failure inside check. A fatal assertion there leaves only that
// one call, and the remaining patches are still checked.
void forEachPatch(const std::function<void(size_t column, size_t row)>& check) {
  for (size_t row = 0; row < kChartRows; ++row) {
    for (size_t column = 0; column < kChartColumns; ++column) {
      SCOPED_TRACE("patch " + std::to_string(column) + ", " + std::to_string(row));
      check(column, row);
    }
  }
}

Rgb patchOf(const Picture& picture, size_t column, size_t row) {
  return picture.patch(column, row, kChartColumns, kChartRows);
}

class Decode : public testing::Test {
 protected:
  // The description is built once, since encoding the chart is the costly part, and handed out by
  // value, so a test may change its copy without touching the others.
  static ClipDescription chartClip() {
    static const ClipDescription clip = clipOfScene(chartScene, 768, 384);
    return clip;
  }
  HostClip open(const ClipDescription& description) { return HostClip(writeClip(description, folder_.path())); }

  TempFolder folder_;
};

// BT.709 to ACES AP0 with Bradford adaptation, as published.
Rgb inAces(const Light& c) {
  // Each row sums to 1, so a grey keeps its value in all three channels.
  return {0.4397 * c[0] + 0.3830 * c[1] + 0.1773 * c[2], 0.0898 * c[0] + 0.8134 * c[1] + 0.0968 * c[2],
          0.0175 * c[0] + 0.1115 * c[1] + 0.8710 * c[2]};
}

TEST_F(Decode, EverySizeAndPixelTypeShowsTheScene) {
  const HostClip clip = open(chartClip());
  // The curve that the integer pixel types are expected to carry. Mid grey 0.18 gives 0.224282 x
  // log10(0.19 x 155.975327 + 1), about 1/3, and black gives about 0.09.
  const auto qlog10 = [](double light) { return 0.224282 * std::log10((light + 0.01) * 155.975327 + 1); };

  for (const DecodeMode mode : kDecodeModes) {
    for (const OutputPixelType type : kPixelTypes) {
      SCOPED_TRACE(nameOfCode(mode) + " " + nameOfCode(type));
      Picture picture(clip, mode, type);
      ASSERT_EQ(picture.decode(clip), STATUS_OK);
      // The type's name decides how to compare: names that begin with RBH hold linear light, the
      // others hold values on the curve.
      const bool linear = nameOfCode(type).starts_with("RBH");
      forEachPatch([&](size_t column, size_t row) {
        Rgb expected = (type == PIXEL_RGB_HALF_ACES ? inAces : inWideGamut)(chartPatch(column, row));
        if (!linear) std::ranges::transform(expected, expected.begin(), qlog10);
        // Linear values may be off in proportion to the brightest channel, 0.014 at a light of 1.
        // The curve already evens out the range, so a fixed tolerance serves there.
        const double tolerance = linear ? 0.002 + 0.012 * std::ranges::max(expected) : 0.005;
        EXPECT_THAT(patchOf(picture, column, row), Pointwise(DoubleNear(tolerance), expected));
      });
    }
  }
}

TEST_F(Decode, ClipsFromAnIndependentWriterGiveTheirColours) {
  const Rgb patches[kChartRows][kChartColumns] = {
      {{0.06, 0.06, 0.06}, {0.18, 0.18, 0.18}, {0.5, 0.5, 0.5}, {1.2, 1.2, 1.2}},
      {{0.6, 0.35, 0.25}, {0.2, 0.4, 0.22}, {0.15, 0.2, 0.36}, {0.9, 0.8, 0.45}}};
  for (const char* name :
       {"jpeg2000/B012_C034_0607XY_002.K7Z", "wavelet/C056_C078_1112QR_001.K7Z", "dct/D090_C001_0229K9_001.K7Z"}) {
    const HostClip clip(testDataPath(std::string("clips/") + name));
    // The loop below decodes frames 0 to 2, so a clip that reports anything but 3 ends the test
    // here.
    ASSERT_EQ(K7Z_AAX(clip), 3u) << name;
    for (const DecodeMode mode : std::span(kDecodeModes).first(5)) {
      for (uint64_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(name + (" " + nameOfCode(mode)) + " frame " + std::to_string(frame));
        ClipProcessingRecord settings = clip.settings();
        // Frame 2 is decoded one stop brighter, and the check divides by 2 again: a light of 0.18
        // should come out as 0.36. This shows that the exposure setting scales linear light.
        settings.exposure = frame == 2 ? 1 : 0;
        Picture picture(clip, mode, PIXEL_RGB_HALF);
        ASSERT_EQ(picture.decode(clip, frame, &settings), STATUS_OK);
        forEachPatch([&](size_t column, size_t row) {
          // In frame 1 the patch of column 0 is seen in column 1, and that of the last column
          // wraps round to column 0. A decoder that returned the wrong frame would thus show wrong
          // colours.
          const Rgb seen = patchOf(picture, (column + frame) % kChartColumns, row);  // The patches move along.
          for (size_t c = 0; c < 3; ++c) {
            const double light = patches[row][column][c];
            // The added 0.03 keeps the tolerance from vanishing in the shadows: a light of 0.06
            // may be off by 0.00225, one of 1.2 by about 0.031.
            EXPECT_NEAR(seen[c] / std::exp2(settings.exposure), light, 0.025 * (light + 0.03));
          }
        });
      }
    }
  }
}

TEST_F(Decode, EveryCodecAndInterPlaneModeShowsTheScene) {
  // Each codec is paired with two ways of coding the planes, because undoing the plane mode is a
  // step of its own after the codec has run.
  const std::pair<FrameEncoder, uint8_t> codings[] = {{jpeg2000Encoder(), 1}, {jpeg2000Encoder(), 2},
                                                      {waveletEncoder(), 0},  {waveletEncoder(), 2},
                                                      {dctEncoder(), 1},      {dctEncoder(), 2}};
  for (const auto& [encoder, interPlaneMode] : codings) {
    const HostClip clip = open(clipOfScene(chartScene, 768, 384, encoder, {.interPlaneMode = interPlaneMode}));
    for (const DecodeMode mode : kDecodeModes) {
      SCOPED_TRACE(clip.text("zavcode") + " mode " + std::to_string(interPlaneMode) + " " + nameOfCode(mode));
      Picture picture(clip, mode, PIXEL_RGB_HALF);
      ASSERT_EQ(picture.decode(clip), STATUS_OK);
      forEachPatch([&](size_t column, size_t row) {
        EXPECT_THAT(patchOf(picture, column, row), Pointwise(DoubleNear(0.02), inWideGamut(chartPatch(column, row))));
      });
    }
  }
}

// 12 bits and the 9/7 kernel, from another library's encoder: a form that every version before 5 can hold.
CodedPicture encodeAsEarlyCamera(const CodecPlanes& planes) {
  PeerImage image{.width = static_cast<int>(planes.width), .height = static_cast<int>(planes.height)};
  // The planes enter the codestream as components in the order 1, 2, 0, 3. The shift keeps the
  // upper 12 of 16 bits, so 0xABCD becomes 0xABC.
  for (const size_t plane : {1, 2, 0, 3}) {
    std::vector<int32_t>& component = image.components.emplace_back();
    for (const uint16_t code : planes.planes[plane]) component.push_back(code >> 4);
  }
  // The progression goes component by component, and tile parts are split at the same level, so
  // the data of each plane stays together in parts of its own.
  CodedPicture picture = pictureFromCodestream(encodeWithOpenJpeg(image, [](opj_cparameters& coding) {
    coding.irreversible = 1;
    coding.prog_order = OPJ_CPRL;
    coding.cblockh_init = 16;
    coding.tp_on = 1;
    coding.tp_flag = 'C';
  }));
  picture.version4 = {.partTwo = false, .withPoc = false};
  // The picture is built from the codestream alone, which does not tell how the planes were
  // combined, so the mode has to be carried over by hand.
  picture.interPlaneMode = planes.interPlaneMode;
  return picture;
}

TEST_F(Decode, EveryEarlyFileVersionShowsTheScene) {
  ClipDescription description = clipOfScene(chartScene, 512, 256, encodeAsEarlyCamera, {.interPlaneMode = 1});
  for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_QUARTER_RES_GOOD}) {
    // The trace prints these in decimal, so 0x205 appears as 517.
    for (const uint16_t version : {0x205, 0x300, 0x401}) {
      SCOPED_TRACE(nameOfCode(mode) + " " + std::to_string(version));
      description.version = version;
      const HostClip clip = open(description);
      Picture picture(clip, mode, PIXEL_RGB_HALF);
      ASSERT_EQ(picture.decode(clip), STATUS_OK);
      // The first camera sees colours otherwise, but in proportion to the light.
      const Rgb white = patchOf(picture, 3, 0);
      for (size_t column = 0; column < 3; ++column) {
        for (size_t c = 0; c < 3; ++c)
          EXPECT_NEAR(patchOf(picture, column, 0)[c] / white[c], chartPatch(column, 0)[c] / chartPatch(3, 0)[c], 0.01);
      }
      // Here c picks both the patch and the channel: in the second row, patch 0 must keep a clear
      // share of red, patch 1 of green and patch 2 of blue.
      for (size_t c = 0; c < 3; ++c) EXPECT_GT(patchOf(picture, c, 1)[c] / white[c], 0.3);
    }
  }
}

TEST_F(Decode, RequestsAreCheckedBeforeAnyPixelIsWritten) {
  const HostClip clip = open(chartClip());
  Picture picture(clip, DECODE_EIGHTH_RES_GOOD, PIXEL_RGB16);
  // The 16 extra bytes are a guard behind the picture. Only they are filled here; the later check
  // of the whole buffer relies on Picture filling its own part with the same 0xA5.
  picture.bytes.resize(picture.bytes.size() + 16, 0xA5);
  using Request = FrameDecodeRequest;
  ExposureBlendRecord badBlend{.version = 1, .size = 12};
  MetadataStoreHandle badStore{.version = 2, .size = 16};
  // Status 15 answers a record of the wrong size or version, 1 an unusable buffer and 4 a value
  // out of its range. The picture needs 96 x 48 x 6 = 27648 bytes, so one byte less is refused. A
  // start 8 bytes in is refused too, though the guard leaves room enough for it.
  const std::pair<ApiStatus, std::function<void(Request&)>> cases[] = {
      {15, [](Request& r) { r.size = 63; }},
      {15, [](Request& r) { r.version = 2; }},
      {15, [](Request& r) { r.processing->size = 399; }},
      {15, [&](Request& r) { r.blend = &badBlend; }},
      {15, [&](Request& r) { r.metadata = &badStore; }},
      {1, [](Request& r) { r.outputBuffer = nullptr; }},
      {1, [&](Request& r) { r.outputBuffer = &picture.bytes[8]; }},
      {1, [](Request& r) { r.outputBufferSize = 96 * 48 * 6 - 1; }},
      {4, [](Request& r) { r.decodeMode = 0; }},
      {4, [](Request& r) { r.pixelType = 0; }},
      {4, [](Request& r) { r.processing->gammaCurve = 22; }},
      {4, [](Request& r) { r.processing->gammaCurve = -1; }},
      {4, [](Request& r) { r.processing->colorSpace = 19; }},
      {4, [](Request& r) { r.processing->detail = 3; }},
      {4, [](Request& r) { r.processing->sharpness = 4; }},
      {4, [](Request& r) { r.processing->denoise = -1; }},
      {4, [](Request& r) { r.processing->flashingPixelAdjust = 1; }},
      {4, [](Request& r) { r.pixelType = PIXEL_RGB_HALF, r.processing->gradeEnabled = 0; }},
  };
  for (size_t index = 0; const auto& [status, spoil] : cases) {
    // Each case spoils a fresh record and request, so no fault carries over to the next.
    ClipProcessingRecord settings = clip.settings();
    Request request = picture.request(&settings);
    spoil(request);
    EXPECT_EQ(K7Z_AAI(clip, 0, &request), status) << "case " << index++;
  }
  const Request request = picture.request();
  EXPECT_EQ(K7Z_AAI(clip, 0, nullptr), 15u);
  // The clip has one frame and one exposure. Frame 1 is therefore out of range, and track 1 gets
  // another status than track 2, which is no valid track number at all.
  EXPECT_EQ(K7Z_AAI(clip, 1, &request), 3u);
  EXPECT_EQ(K7Z_AAM(clip, 1, 0, &request), 12u);
  EXPECT_EQ(K7Z_AAM(clip, 2, 0, &request), 4u);
  EXPECT_THAT(picture.bytes, testing::Each(0xA5));

  // Unlike the codes above, these continuous settings are not refused. They are corrected in the
  // host's own record: 100 kelvin rises to 1700 and an exposure that is not a number becomes 0.
  ClipProcessingRecord settings = clip.settings();
  settings.kelvin = 100;
  settings.exposure = NAN;
  EXPECT_EQ(picture.decode(clip, 0, &settings), STATUS_OK);
  EXPECT_EQ(settings.kelvin, 1700);
  EXPECT_EQ(settings.exposure, 0);
  EXPECT_THAT(std::span(picture.bytes).last(16), testing::Each(0xA5));
}

TEST_F(Decode, ADamagedFrameFailsAlone) {
  ClipDescription description = chartClip();
  description.frameCount = 3;
  BuiltSegment file = buildClip(description).front();
  // Spoils all but the first 8 bytes of frame 0, then swaps it with frame 1, so the damage ends up
  // in frame 1. The swap needs both frames to be equally long, which holds because they repeat one
  // picture.
  std::fill_n(&file.bytes[file.frames[0].offset + 8], file.frames[0].size - 8, 0xEE);
  std::swap_ranges(&file.bytes[file.frames[0].offset], &file.bytes[file.frames[0].offset + file.frames[0].size],
                   &file.bytes[file.frames[1].offset]);
  writeFileBytes(folder_ / file.fileName, file.bytes);

  const HostClip clip(folder_ / file.fileName);
  const HostStore frameMetadata;
  Picture picture(clip, DECODE_FULL_RES_PREMIUM, PIXEL_RGB_HALF);
  FrameDecodeRequest request = picture.request();
  request.metadata = frameMetadata;
  EXPECT_EQ(K7Z_AAI(clip, 1, &request), STATUS_DECODE_FAILED);
  EXPECT_EQ(K7Z_ADC(clip, 1), STATUS_INTERNAL_ERROR);
  // Clip, buffer and metadata store are the ones the failed decode used. Pixels and timecode must
  // now be those of frame 2, with nothing left over from the failure.
  ASSERT_EQ(K7Z_AAI(clip, 2, &request), STATUS_OK);
  EXPECT_THAT(patchOf(picture, 1, 0), Pointwise(DoubleNear(0.005), chartPatch(1, 0)));
  EXPECT_EQ(frameMetadata.text("frame_edge_timecode"), "01:00:00:02");
}

TEST_F(Decode, AFrameOfAnotherSizeThanItsClipFails) {
  for (const uint16_t version : {0x300, 0x50B}) {
    ClipDescription description = clipOfScene(chartScene, 256, 128);
    description.version = version;
    // Frame 0 fits the clip. The added frames are smaller both ways, too wide and too low, so a
    // check of one dimension alone would let some through.
    for (const auto& [width, height] : {std::pair(192, 96), std::pair(320, 128), std::pair(256, 96)})
      description.pictures.push_back(clipOfScene(chartScene, width, height).pictures.front());

    const HostClip clip = open(description);
    for (const DecodeMode mode : kDecodeModes) {
      SCOPED_TRACE(nameOfCode(mode));
      Picture picture(clip, mode, PIXEL_RGB16);
      EXPECT_EQ(picture.decode(clip, 0), STATUS_OK);
      for (const uint64_t frame : {1, 2, 3}) EXPECT_EQ(picture.decode(clip, frame), STATUS_DECODE_FAILED) << frame;
    }
  }
}

TEST_F(Decode, ThreadsGetTheSerialResults) {
  ClipDescription description = clipOfScene(chartScene, 256, 128);
  description.pictures.push_back(clipOfScene(sampleScene, 256, 128).pictures.front());
  description.frameCount = 4;
  description.framesPerSegment = 2;
  const std::string path = writeClip(description, folder_.path());
  const HostClip shared(path);
  ClipProcessingRecord sharedSettings = shared.settings();

  // The frame number also picks the decode size, so the four frames differ in size as well as
  // content. The result gathers pixels, timecode and text for one comparison.
  const auto work = [&](ClipHandle* clip, uint64_t frame) {
    Picture picture(clip, kDecodeModes[frame], PIXEL_RGB16);
    const HostStore store;
    EXPECT_EQ(picture.decode(clip, frame, &sharedSettings), STATUS_OK);
    K7Z_AAG(clip);
    EXPECT_EQ(K7Z_ABG(clip, store, frame), STATUS_OK);
    return std::tuple(picture.bytes, store.text("frame_edge_timecode"), std::string(K7Z_ABD(clip, frame)));
  };
  // The expected results are complete before the first thread starts, and the threads only read
  // them.
  std::vector<decltype(work(shared, 0))> serial;
  for (uint64_t frame = 0; frame < 4; ++frame) serial.push_back(work(shared, frame));

  std::vector<std::thread> threads;
  for (uint64_t thread = 0; thread < 4; ++thread) {
    // The thread number is copied because the loop variable moves on; everything else is captured
    // by reference.
    threads.emplace_back([&, thread] {
      for (uint64_t round = 0; round < 6; ++round) {
        // The threads start on different frames and each visits all four: thread 3 takes 3, 0, 1,
        // 2, 3, 0. Even rounds use the common handle and odd ones a private handle. The private
        // one is opened in every round, so clips also open and close while others decode.
        const uint64_t frame = (thread + round) % 4;
        const HostClip own(path);
        EXPECT_TRUE(work(round % 2 ? own : shared, frame) == serial[frame]);
      }
    });
  }
  // The threads refer to locals of this test, so they must end before it returns.
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace k7z::test
