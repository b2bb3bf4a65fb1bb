/*
 * Checks what the exported functions answer about a clip: its metadata, timecodes, frame
 * positions, side files, and the look saved in its sidecar with the .cube tables it names. All
 * tests but one write a clip to a temporary folder and compare the answers with what was written;
 * the exception reads a stored sample. The look tests tell tables apart by their edge, 17 or 33,
 * or by the colour they give a grey patch. Order counts there: settings() sees a rewritten sidecar
 * or table at once, but a frame rate in the sidecar counts from the next open.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/host.h"
#include "support/host_clip.h"
#include "support/host_trim.h"
#include "support/memory_files.h"
#include "support/scenes.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

ClipDescription noiseClip(size_t frames = 1) {
  return {.pictures = {noisePicture(PictureCodec::Jpeg2000, 1, 2000)}, .frameCount = frames};
}

std::vector<std::pair<uint32_t, std::string>> sideFilesOf(ClipHandle* clip) {
  std::vector<std::pair<uint32_t, std::string>> files;
  // The call fills the path and returns the kind, so it has to come before the name is read. Only
  // the file name is kept, as the temporary folder differs from run to run. The order is the
  // clip's own, and the tests compare it too.
  for (uint64_t index = 0; index < K7Z_ACL(clip); ++index) {
    TextSink path;
    const uint32_t kind = K7Z_ACM(clip, index, &path);
    files.emplace_back(kind, std::filesystem::path(path.text).filename());
  }
  return files;
}

std::string cubeOfOneColor(const char* color, int edge = 17) {
  // The entries are all the same, so any input gives this colour: an edge of 17 makes 4913 rows,
  // one of 33 makes 35937. The edge also serves as a mark by which K7Z_HAD tells which file was
  // loaded.
  std::string text = "LUT_3D_SIZE " + std::to_string(edge) + "\n";
  for (int entry = 0; entry < edge * edge * edge; ++entry) text.append(color).append("\n");
  return text;
}

// The chart decoded at half size, with the look in colour version 4.
Picture pictureWith(ClipHandle* clip, ClipProcessingRecord look) {
  look.colorVersion = COLOR_VERSION_4;
  Picture picture(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB16);
  EXPECT_EQ(picture.decode(clip, 0, &look), STATUS_OK);
  return picture;
}

// Green less red at a grey patch of the chart.
double greenOverRed(ClipHandle* clip, const ClipProcessingRecord& look) {
  // The tables compared this way hold 0.2 0.4 0.4 and 0.4 0.2 0.4, whose green less red is 0.2 and
  // -0.2. The tests set their limits halfway, at 0.1 and -0.1.
  const Picture picture = pictureWith(clip, look);
  return picture.at(60, 2)[1] - picture.at(60, 2)[0];
}

// Through the clip's own 3D LUT.
double greenOverRed(ClipHandle* clip) {
  // Version and size have to be filled in first, because K7Z_AAO leaves a record with a wrong
  // header unchanged.
  ClipProcessingRecord look{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof look};
  K7Z_AAO(clip, &look);
  return greenOverRed(clip, look);
}

// Through a table of the host's.
double greenOverRed(ClipHandle* clip, uint64_t lut) {
  ClipProcessingRecord look{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof look};
  K7Z_AAO(clip, &look);
  look.creativeLut = lut;
  // The handle alone is not enough: a record whose flag is 0 decodes without its table.
  look.creativeLutEnabled = 1;
  return greenOverRed(clip, look);
}

// Every answer that a handle without a clip gives.
void expectNoClip(ClipHandle* h) {
  // The 7s tell an untouched output from one set to zero. The records below have valid headers, so
  // that a refusal comes from the missing clip and not from them.
  uint64_t a = 7, b = 7;
  uint8_t bytes[64];
  const uint8_t* header = nullptr;
  TextSink sink;
  const HostStore store;
  ClipProcessingRecord record{.version = 5, .size = 400};
  ExposureBlendRecord blend{.version = 1, .size = 16, .method = BLEND_DUVEX};
  FrameItemRecord item{.version = 1, .size = 32};
  MotionSample motion;
  Picture picture(16, 16, DECODE_FULL_RES_PREMIUM, PIXEL_BGR8);
  const FrameDecodeRequest request = picture.request();

  // The functions return different types, so the generic lambda turns their answers into doubles
  // that one matcher can check.
  const std::vector<double> zeros =
      [](auto... answers) {
        return std::vector{static_cast<double>(answers)...};
      }(K7Z_AAL(h), K7Z_AAP(h, &record), K7Z_AAR(h, SHOW_BLEND, &blend, 0), K7Z_AAU(h, bytes), K7Z_AAV(h), K7Z_AAW(h),
        K7Z_AAX(h), K7Z_AAY(h), K7Z_AAZ(h, &a), K7Z_ABA(h), K7Z_ABB(h), K7Z_ABC(h), K7Z_ABH(h), K7Z_ABI(h, "iso"),
        K7Z_ABK(h, "iso"), K7Z_ABL(h, 0), K7Z_ABO(h, "iso"), K7Z_ABP(h, 0), K7Z_ABQ(h, "iso"), K7Z_ABR(h, 0),
        K7Z_ABS(h), K7Z_ABT(h, 0, &item), K7Z_ABW(h, "x"), K7Z_ABX(h, &sink), K7Z_ABY(h), K7Z_ACA(h, 0, 0, 0, &a, &b),
        K7Z_ACC(h, 0, 0, &a, &b), K7Z_ACH(h), K7Z_ACI(h, "none.cube"), K7Z_ACJ(h, &header, &a), K7Z_ACK(h), K7Z_ACL(h),
        K7Z_ACN(h), K7Z_ACO(h), K7Z_ACQ(h), K7Z_ACR(h, &motion, 0, 1), K7Z_ACS(h, CLIP_IS_DCT),
        K7Z_ACT(h, SENSOR_IS_NOT_MOVIE), K7Z_ADD(h), K7Z_ADE(h, 1), K7Z_ADH(h, 0), K7Z_ADI(h, 0));
  EXPECT_THAT(zeros, testing::Each(0));
  EXPECT_THAT(
      (std::vector{K7Z_AAH(h), K7Z_ABD(h, 0), K7Z_ABE(h, 0), K7Z_ABF(h, 0), K7Z_ABZ(h, 0, &a, &b), K7Z_ACP(h, 0)}),
      testing::Each(nullptr));
  EXPECT_THAT(
      (std::vector{K7Z_AAI(h, 0, &request), K7Z_AAM(h, 1, 0, &request), K7Z_AAJ(h, 0, bytes, &a, nullptr),
                   K7Z_AAK(h, 0, &a, bytes, 64, nullptr), K7Z_ABG(h, store, 0), K7Z_ACF(h, store, 0, nullptr, nullptr),
                   K7Z_ADC(h, 0), K7Z_ADF(h, 0, bytes, &a), K7Z_ADG(h, 0, &a, bytes, 64)}),
      testing::Each(STATUS_NOT_LOADED));
  EXPECT_EQ(K7Z_AAT(h), 3u);
  EXPECT_EQ(K7Z_ACG(h), 3);

  K7Z_AAG(h);
  K7Z_AAN(h, &record);
  K7Z_AAO(h, &record);
  K7Z_ACD(h, &a, &b);
  EXPECT_EQ(record.kelvin, 0);
  // By now both numbers have also been passed to many of the calls above, and none has written to
  // them. K7Z_AAQ, which comes next, does clear its output when it fails.
  EXPECT_THAT(std::pair(a, b), Pair(7, 7));
  EXPECT_FALSE(K7Z_AAQ(h, &blend, &a));
  EXPECT_EQ(a, 0u);

  K7Z_ABJ(h, 0, &sink);
  K7Z_ABM(h, "iso", &sink);
  K7Z_ABN(h, 0, &sink);
  EXPECT_EQ(K7Z_ACM(h, 0, &sink), 0u);
  // The four calls are those of the four functions just above. K7Z_ABX was given the same sink
  // earlier and did not call it.
  EXPECT_THAT(std::pair(sink.calls, sink.text), Pair(4, ""));
}

TEST(Clip, AHandleWithoutAClipAnswersNeutrally) {
  const TempFolder folder;
  ClipDescription description = noiseClip();
  description.audio = ClipAudio{};
  const std::string path = writeClip(description, folder.path());
  const Owned<ClipHandle, K7Z_AAA> clip(K7Z_AAB());

  const std::pair<ClipLoadState, std::function<void()>> steps[] = {
      {CLIP_NOT_LOADED, [] {}},
      {CLIP_OPEN_FAILED, [&] { K7Z_AAE(clip, nullptr); }},
      {CLIP_NOT_LOADED, [&] { K7Z_AAE(clip, path.c_str()), K7Z_AAF(clip); }},
      {CLIP_OPEN_FAILED, [&] { K7Z_AAE(clip, path.c_str()), K7Z_AAE(clip, (folder / "missing_001.K7Z").c_str()); }},
  };
  // One handle goes through the steps, so they build on one another. The last step opens the clip
  // and then fails on a missing file: the failed open also takes away the clip that was loaded
  // before.
  for (const auto& [state, step] : steps) {
    step();
    EXPECT_EQ(K7Z_AAD(clip), state);
    expectNoClip(clip);
  }
  expectNoClip(nullptr);
  EXPECT_EQ(K7Z_AAD(nullptr), CLIP_NULL_HANDLE);
  K7Z_AAA(nullptr);
}

TEST(Clip, BadRecordHeadersAndMissingFeaturesChangeNothing) {
  const TempFolder folder;
  const HostClip clip(writeClip(noiseClip(), folder.path()));
  const HostStore store;
  ClipProcessingRecord record{.version = 5, .size = 401};
  ExposureBlendRecord blend{.version = 2, .size = 16};
  MetadataStoreHandle badStore{.version = 1, .size = 8};
  uint64_t number = 7;
  K7Z_AAN(clip, &record);
  K7Z_AAO(clip, &record);
  K7Z_AAO(clip, nullptr);
  EXPECT_EQ(record.kelvin, 0);
  EXPECT_FALSE(K7Z_AAP(clip, &record) || K7Z_AAQ(clip, &blend, &number) || K7Z_AAR(clip, 0, &blend, 0));
  EXPECT_EQ(K7Z_ABG(clip, nullptr, 0), STATUS_BAD_RECORD_HEADER);
  EXPECT_EQ(K7Z_ACF(clip, store, 0, &badStore, nullptr), STATUS_BAD_RECORD_HEADER);
  // Unlike the failure without a clip, a refused header makes K7Z_AAQ leave the track number as it
  // was.
  EXPECT_EQ(number, 7u);

  int32_t count = 0;
  uint8_t enabled = 0;
  EXPECT_EQ(K7Z_ADA(clip, &enabled, &count, nullptr, 0), STATUS_INTERNAL_ERROR);
  EXPECT_EQ(K7Z_ACX(clip, 0, nullptr, &number), STATUS_INTERNAL_ERROR);
  EXPECT_EQ(K7Z_ACU(clip, 0, &count), nullptr);
  EXPECT_FALSE(std::filesystem::exists(K7Z_AAH(clip)));
}

TEST(Clip, DescribesAClipFromAnIndependentWriter) {
  const std::string path = testDataPath("clips/jpeg2000/B012_C034_0607XY_001.K7Z");
  const HostClip clip(path);
  EXPECT_THAT(std::tuple(K7Z_AAV(clip), K7Z_AAW(clip), K7Z_AAX(clip), K7Z_AAL(clip)),
              testing::FieldsAre(256, 128, 3, 1));
  EXPECT_FLOAT_EQ(K7Z_ABB(clip), 24000.0f / 1001);
  // The timecode counts 24 frames to the second although the rate is 24000/1001, so two frames
  // after 03:59:59:22 comes 04:00:00:00.
  EXPECT_THAT((std::vector<std::string>{K7Z_ABF(clip, 0), K7Z_ABF(clip, 2), K7Z_ABE(clip, 1), K7Z_ABD(clip, 2)}),
              ElementsAre("03:59:59:22", "04:00:00:00", "14:30:00:06", "14:30:00:07"));
  EXPECT_EQ(K7Z_ABD(clip, 3), nullptr);
  EXPECT_EQ(K7Z_ABD(clip, UINT64_MAX), nullptr);
  std::string identifier(16, ' ');
  EXPECT_TRUE(K7Z_AAU(clip, reinterpret_cast<uint8_t*>(identifier.data())));
  EXPECT_EQ(identifier, "YX7060_430C_210B");

  EXPECT_EQ(clip.text("LENS_NAME"), "Zoom 24-70");
  EXPECT_EQ(K7Z_ABK(clip, "iso"), 640u);
  for (uint64_t index = 0; index < K7Z_ABH(clip); ++index) {
    TextSink key, text;
    K7Z_ABJ(clip, index, &key);
    K7Z_ABN(clip, index, &text);
    const char* name = key.text.c_str();
    EXPECT_TRUE(K7Z_ABI(clip, name));
    EXPECT_EQ(std::tuple(text.text, K7Z_ABL(clip, index), K7Z_ABP(clip, index), K7Z_ABR(clip, index)),
              std::tuple(clip.text(name), K7Z_ABK(clip, name), K7Z_ABO(clip, name), K7Z_ABQ(clip, name)));
  }
  const HostStore frame;
  EXPECT_EQ(K7Z_ABG(clip, frame, 2), STATUS_OK);
  // A frame lasts 1001/24000 s, or 41708 whole microseconds, so frame 2 adds 83416. The start, 2
  // to the power of 33, does not fit in 32 bits.
  EXPECT_EQ(frame.text("frame_timestamp"), std::to_string(8589934592 + 2 * 41708));
  EXPECT_EQ(K7Z_ABG(clip, frame, 3), STATUS_OUT_OF_RANGE);

  ClipProcessingRecord shot{.version = 5, .size = 400};
  K7Z_AAO(clip, &shot);
  EXPECT_THAT(std::tuple(shot.colorVersion, shot.kelvin, shot.iso, shot.gammaCurve, shot.colorSpace),
              testing::FieldsAre(COLOR_VERSION_4, 8000, 640, GAMMA_QLOG10, COLOR_SPACE_ZAV_WIDE_GAMUT));
  std::vector<uint32_t> sensor;
  for (uint32_t query = 1; query <= 7; ++query) sensor.push_back(K7Z_ACT(clip, query));
  EXPECT_THAT(sensor, ElementsAre(0, 1, 1, 1, 1, 0, 0));

  uint64_t a = 0, b = 0;
  EXPECT_THAT(K7Z_ABZ(clip, 1, &a, &b), testing::EndsWith("0607XY_002.K7Z"));
  EXPECT_THAT(std::pair(a, b), Pair(1, 1));
  EXPECT_TRUE(K7Z_ACA(clip, 0, 0, 1, &a, &b));
  EXPECT_THAT(std::pair(a, b), Pair(40960, 17273));
  EXPECT_FALSE(K7Z_ACA(clip, 0, 1, 0, &a, &b) || K7Z_ACA(clip, 1, 0, 1, &a, &b) || K7Z_ACC(clip, 2, 0, &a, &b));
  const Bytes file = readFileBytes(path);
  ASSERT_TRUE(K7Z_ACC(clip, 0, 0, &a, &b));
  EXPECT_THAT(std::span(file).subspan(a, 8), ElementsAre(0x80, 0, 0, 0, 0x92, 0xD6, 0x87, 0));
  const uint8_t* header = nullptr;
  ASSERT_TRUE(K7Z_ACJ(clip, &header, &a));
  EXPECT_EQ(Bytes(header, header + a), Bytes(file.begin(), file.begin() + 128));
  EXPECT_EQ(K7Z_ADC(clip, 2), STATUS_OK);
}

TEST(Clip, VerifiesFramesAndLocatesThemBeyondFourGigabytes) {
  const TempFolder folder;
  ClipDescription description = noiseClip(3);
  // Five GiB put the later frames past what a 32-bit offset can reach, so a cut offset would fail
  // the comparison with the hole's size.
  description.holeSize = uint64_t{5} << 30;
  description.droppedFrames = {2};
  const std::string path = writeClip(description, folder.path());
  const HostClip clip(path);

  // The size starts at 1 so that the 0 of the dropped frame is known to be written. A dropped
  // frame is still located successfully, with no bytes.
  uint64_t offset = 0, size = 1;
  EXPECT_TRUE(K7Z_ACA(clip, 0, 0, 2, &offset, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(K7Z_ACA(clip, 0, 0, 1, &offset, &size));
  EXPECT_GT(offset, description.holeSize);
  EXPECT_EQ(K7Z_ADC(clip, 1), STATUS_OK);

  // The stream is a temporary, closed at the end of this statement, so the damage is in the file
  // before the next check. It begins 200 bytes before the end of frame 1, which passed the same
  // check just before.
  std::fstream(path, std::ios::in | std::ios::out).seekp(static_cast<std::streamoff>(offset + size - 200)) << "damage";
  K7Z_AAG(clip);
  EXPECT_EQ(K7Z_ADC(clip, 1), STATUS_DECODE_FAILED);
  EXPECT_EQ(K7Z_ADC(clip, 3), STATUS_OUT_OF_RANGE);
}

TEST(Look, ASavedLookIsThereAfterReopening) {
  const TempFolder folder;
  const std::string path = writeClip(clipOfScene(chartScene, 128, 64), folder.path());
  writeFileText(folder / "teal.cube", cubeOfOneColor("0.2 0.4 0.4"));
  const HostClip clip(path);
  EXPECT_EQ(K7Z_AAH(clip), folder / "A001_C001_0101AB.ZMD");
  EXPECT_FALSE(K7Z_ACK(clip));

  ClipProcessingRecord look = clip.settings();
  look.colorVersion = COLOR_VERSION_5;  // More than this clip allows.
  look.kelvin = 3200;
  look.creativeLut = K7Z_ACI(clip, "teal.cube");
  look.creativeLutEnabled = 1;
  Picture graded(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB16);
  ASSERT_EQ(graded.decode(clip, 0, &look), STATUS_OK);
  EXPECT_LT(graded.at(60, 2)[0], graded.at(60, 2)[1] - 0.1);
  EXPECT_TRUE(K7Z_AAP(clip, &look));
  EXPECT_TRUE(K7Z_ABW(clip, "<x:xmpmeta/>"));
  EXPECT_FALSE(K7Z_ABW(clip, ""));

  // Opening the path again on the same handle makes the library read the sidecar from disk. The
  // saved kelvin of 3200 returns and the colour version is lowered to 4, while K7Z_AAO still gives
  // the 5600 of the shot.
  ASSERT_EQ(K7Z_AAE(clip, path.c_str()), CLIP_LOADED);
  EXPECT_TRUE(K7Z_ACK(clip));
  EXPECT_EQ(clip.settings().kelvin, 3200);
  EXPECT_EQ(clip.settings().colorVersion, COLOR_VERSION_4);
  K7Z_AAO(clip, &look);
  EXPECT_EQ(look.kelvin, 5600);
  Picture byDefault(clip, DECODE_HALF_RES_PREMIUM, PIXEL_RGB16);
  ASSERT_EQ(byDefault.decode(clip), STATUS_OK);
  EXPECT_EQ(byDefault.bytes, graded.bytes);
  TextSink xmp;
  EXPECT_TRUE(K7Z_ABX(clip, &xmp));
  EXPECT_EQ(xmp.text, "<x:xmpmeta/>");
  EXPECT_THAT(sideFilesOf(clip),
              ElementsAre(Pair(1, "A001_C001_0101AB_001.K7Z"), Pair(2, "A001_C001_0101AB.ZMD"), Pair(3, "teal.cube")));
}

// Another tool's text after the root, or an old end-of-file mark, does not stop the library reading a sidecar, but a
// save would lose it. A whole copy that an old failed save left beside it changes neither.
TEST(Look, ASidecarThatReadsByItselfIsNeverTakenFromACopy) {
  for (const std::string tail : {"written by another tool\n", "\x1A"}) {
    SCOPED_TRACE(tail);
    const TempFolder folder;
    const std::string path = writeClip(noiseClip(), folder.path());
    const std::string sidecar = folder / "A001_C001_0101AB.ZMD";
    {
      // The inner scope closes the clip before the sidecar is edited. The copy is taken between
      // the two saves, so it holds 3000 and the sidecar 4500; the 4500 read below shows which of
      // them was used.
      const HostClip clip(path);
      ClipProcessingRecord look = clip.settings();
      look.kelvin = 3000;
      ASSERT_TRUE(K7Z_AAP(clip, &look));
      std::filesystem::copy_file(sidecar, sidecar + ".new");
      look.kelvin = 4500;
      ASSERT_TRUE(K7Z_AAP(clip, &look) && K7Z_ABW(clip, "<x:xmpmeta/>"));
    }
    writeFileText(sidecar, readFileText(sidecar) + tail);
    const std::string text = readFileText(sidecar);

    const HostClip clip(path);
    ClipProcessingRecord look = clip.settings();
    EXPECT_EQ(look.kelvin, 4500);
    TextSink xmp;
    EXPECT_TRUE(K7Z_ABX(clip, &xmp) && xmp.text == "<x:xmpmeta/>");
    EXPECT_THAT(sideFilesOf(clip), ElementsAre(Pair(1, "A001_C001_0101AB_001.K7Z"), Pair(2, "A001_C001_0101AB.ZMD")));
    look.kelvin = 5000;
    EXPECT_FALSE(K7Z_AAP(clip, &look));
    EXPECT_FALSE(K7Z_ABW(clip, "<x:other/>"));
    EXPECT_TRUE(readFileText(sidecar) == text);
  }
}

TEST(Look, TheSidecarOverridesTheFrameRate) {
  const TempFolder folder;
  ClipDescription description = noiseClip(30);
  const std::string path = writeClip(description, folder.path());
  const HostClip clip(path);
  const ClipProcessingRecord look = clip.settings();
  ASSERT_TRUE(K7Z_AAP(clip, &look));
  std::string xml = readFileText(K7Z_AAH(clip));
  xml.insert(xml.find("</sidecar>"),
             R"(<clipuserinfo><userinfolist><userinfo name="ZAVINFO">)"
             R"(<frame_rate_override num="25" den="1"/></userinfo></userinfolist></clipuserinfo>)");
  writeFileText(K7Z_AAH(clip), xml);
  // The open clip still counts by its own rate, so frame 24 is one second in. After reopening, at
  // 25 frames to the second, the same frame still belongs to the first second.
  EXPECT_STREQ(K7Z_ABF(clip, 24), "01:00:01:00");

  ASSERT_EQ(K7Z_AAE(clip, path.c_str()), CLIP_LOADED);
  EXPECT_EQ(K7Z_ABC(clip), 25);
  EXPECT_EQ(K7Z_ABK(clip, "framerate_numerator"), 25u);
  EXPECT_STREQ(K7Z_ABF(clip, 24), "01:00:00:24");
}

TEST(Look, TheBlendChoiceOfADualExposureClipIsKept) {
  const TempFolder folder;
  ClipDescription description = noiseClip();
  ExposureBlendRecord blend{.version = 1, .size = 16, .method = BLEND_VELMOTION, .bias = 0.25f};
  EXPECT_FALSE(K7Z_AAR(HostClip(writeClip(description, folder.path())), SHOW_BLEND, &blend, 0));

  description.secondPictures = description.pictures;
  description.tags.f32(100, 3);
  const HostClip clip(writeClip(description, folder.path()));
  ASSERT_EQ(K7Z_AAL(clip), 2u);
  ExposureBlendRecord read{.version = 1, .size = 16};
  uint64_t track = 7;
  EXPECT_TRUE(K7Z_AAR(clip, SHOW_BLEND, &blend, 0));
  EXPECT_TRUE(K7Z_AAQ(clip, &read, &track));
  EXPECT_THAT(std::pair(read.method, read.bias), Pair(BLEND_VELMOTION, 0.25f));

  blend.bias = 1.5f;
  // A bias of 1.5 is refused, and so is track 2 where the tracks are 0 and 1. The next call
  // succeeds though the bias is still 1.5, so the bias does not matter when one track is shown.
  EXPECT_FALSE(K7Z_AAR(clip, SHOW_BLEND, &blend, 0) || K7Z_AAR(clip, SHOW_ONE_TRACK, &blend, 2));
  EXPECT_TRUE(K7Z_AAR(clip, SHOW_ONE_TRACK, &blend, 1));
  // False is an answer here, not a fault: no blend is chosen, and the track number tells which
  // exposure is shown.
  EXPECT_FALSE(K7Z_AAQ(clip, &read, &track));
  EXPECT_EQ(track, 1u);
}

TEST(Look, TheCamerasSideFilesAreFoundBesideTheClip) {
  const TempFolder folder;
  ClipDescription description = noiseClip(2);
  description.framesPerSegment = 1;
  // Only the file name in tag 194 counts, so grade.cdl is found beside the clip despite the folder
  // given. The .cdl file that bears the clip's name is written too, but is not listed.
  description.tags.text(171, "show.cube").text(194, "../elsewhere/grade.cdl");
  writeFileText(folder / "show.cube", cubeOfOneColor("0.5 0.5 0.5"));
  for (const char* name : {"grade.cdl", "A001_C001_0101AB.cdl", "A001_C001_0101AB_001.wav"})
    writeFileText(folder / name, "x");

  const HostClip clip(writeClip(description, folder.path()));
  EXPECT_THAT(sideFilesOf(clip),
              ElementsAre(Pair(1, "A001_C001_0101AB_001.K7Z"), Pair(1, "A001_C001_0101AB_002.K7Z"),
                          Pair(3, "show.cube"), Pair(2, "grade.cdl"), Pair(5, "A001_C001_0101AB_001.wav")));
  EXPECT_EQ(K7Z_ACH(clip), 17u);
  EXPECT_TRUE(clip.settings().creativeLutEnabled);
}

// A sidecar whose look names that .cube file.
std::string sidecarNaming(const std::string& lut) {
  // The path goes into the XML as it is, so it must hold no quotes, ampersands or angle brackets.
  const std::string module = R"(<module name="K7ZIPS"><creative3dlut type="path" lut_path=")" + lut + R"("/></module>)";
  return R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)" + module +
         "</lookmodules></look></looklist></looks></sidecar>";
}

// A clip's header names a .cube file beside the clip, whatever folder it gives. A sidecar names the file where a save
// found it, or one of that name beside the sidecar. Neither is looked for in the current folder.
TEST(Look, TheLutsThatFilesNameAreFoundWhereTheyBelong) {
  const TempFolder folder, elsewhere;
  writeFileText(folder / "near.cube", cubeOfOneColor("0.5 0.5 0.5"));
  // near.cube has edge 17 beside the clip and 33 in the other folder, so the edge tells which of
  // the two was loaded.
  for (const char* name : {"near.cube", "far.cube"}) writeFileText(elsewhere / name, cubeOfOneColor("0.5 0.5 0.5", 33));
  const std::string outside = elsewhere.path(), near = folder / "near.cube";
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  // This holds for the whole process until the end of the test puts the old folder back. An ASSERT
  // in between would return early and leave later tests in a folder that has been removed.
  std::filesystem::current_path(outside);  // where a bare name was once looked for too

  struct Case {
    std::string name;
    uint32_t headerEdge, lookEdge;
    std::vector<std::string> luts;  // that the clip lists
  };
  // In the second row the header drops the folder and finds the edge of 17 beside the clip, while
  // the sidecar follows the path to the 33, so both files are listed. In the fifth row far.cube
  // lies in the current folder and is still not found.
  const Case cases[] = {
      {"near.cube", 17, 17, {near}},
      {outside + "/near.cube", 17, 33, {near, outside + "/near.cube"}},
      {"../x/near.cube", 17, 17, {near}},
      {outside + "/far.cube", 0, 33, {outside + "/far.cube"}},
      {"far.cube", 0, 0, {}},
      {"..", 0, 0, {}},
  };
  for (const auto& [name, headerEdge, lookEdge, listed] : cases) {
    ClipDescription description = noiseClip();
    description.tags.text(171, name);
    const std::string path = writeClip(description, folder.path());
    writeFileText(folder / "A001_C001_0101AB.ZMD", sidecarNaming(name));
    const HostClip clip(path);
    EXPECT_EQ(K7Z_ACH(clip), headerEdge) << name;
    EXPECT_EQ(K7Z_HAD(clip.settings().creativeLut), lookEdge) << name;
    std::vector<std::string> luts;
    for (uint64_t index = 0; index < K7Z_ACL(clip); ++index)
      if (TextSink file; K7Z_ACM(clip, index, &file) == SIDE_FILE_LUT) luts.push_back(file.text);
    EXPECT_EQ(luts, listed) << name;

    // Each names the file that it was loaded from.
    ClipProcessingRecord asShot{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof asShot};
    K7Z_AAO(clip, &asShot);
    for (uint64_t lut : {asShot.creativeLut, clip.settings().creativeLut}) {
      if (lut == 0) continue;
      // Loading by the path that the handle reports has to give the same handle, which shows that
      // the path is the right one. K7Z_HAC below then releases this extra load.
      uint64_t again = K7Z_HAA(K7Z_HAB(lut), nullptr);
      EXPECT_EQ(again, lut) << name;
      EXPECT_TRUE(std::ranges::count(listed, K7Z_HAB(lut))) << name;
      K7Z_HAC(&again);
    }
  }
  std::filesystem::current_path(workingFolder);
}

// A look saved with a table from another folder, however the host loaded it, has that table after reopening.
TEST(Look, ALookKeepsATableFromElsewhere) {
  const TempFolder folder, elsewhere;
  const std::string path = writeClip(noiseClip(), folder.path());
  const std::string teal = elsewhere / "teal.cube";
  writeFileText(teal, cubeOfOneColor("0.2 0.4 0.4", 33));
  const auto byPath = [&] { return K7Z_HAA(teal.c_str(), nullptr); };
  const auto byName = [&] { return K7Z_HAA("teal.cube", (elsewhere / "").c_str()); };
  for (const auto& load : {std::function<uint64_t()>(byPath), std::function<uint64_t()>(byName)}) {
    // Without this the second round would start with the look that the first one saved.
    std::filesystem::remove(folder / "A001_C001_0101AB.ZMD");
    {
      const HostClip clip(path);
      ClipProcessingRecord look = clip.settings();
      look.creativeLut = load();
      look.creativeLutEnabled = 1;
      ASSERT_TRUE(K7Z_AAP(clip, &look));
      // The host lets its own handle go once the look is saved, so the reopened clip has to load
      // the table from the path in the sidecar.
      K7Z_HAC(&look.creativeLut);
    }
    EXPECT_NE(readFileText(folder / "A001_C001_0101AB.ZMD").find("lut_path=\"" + teal + "\""), std::string::npos);
    const HostClip clip(path);
    const ClipProcessingRecord look = clip.settings();
    EXPECT_EQ(std::pair(K7Z_HAD(look.creativeLut), look.creativeLutEnabled), std::pair(33u, uint8_t{1}));
    EXPECT_STREQ(K7Z_HAB(look.creativeLut), teal.c_str());
    // A trim takes only the camera's table, which lies beside the clip.
    const TempFolder target;
    ASSERT_EQ(HostTrim().run(clip, target.path()), TRIM_FINISHED);
    EXPECT_FALSE(std::filesystem::exists(target / "teal.cube"));
  }
}

// A clip holds the tables of its camera and its sidecar look. A host's release of a handle that it has not loaded
// takes nothing from the clip.
TEST(Look, AClipsLutsAreReleasedWithTheLastClipThatUsesThem) {
  const TempFolder folder;
  ClipDescription description = noiseClip();
  description.tags.text(171, "camera.cube");
  const std::string path = writeClip(description, folder.path());
  writeFileText(folder / "camera.cube", cubeOfOneColor("0.5 0.5 0.5"));
  writeFileText(folder / "look.cube", cubeOfOneColor("0.5 0.5 0.5", 33));
  {
    const HostClip clip(path);
    ClipProcessingRecord look = clip.settings();
    look.creativeLut = K7Z_ACI(clip, "look.cube");
    ASSERT_TRUE(K7Z_AAP(clip, &look));
    K7Z_HAC(&look.creativeLut);
  }

  std::optional<HostClip> first(path), second(path);
  ClipProcessingRecord asShot{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof asShot};
  K7Z_AAO(*first, &asShot);
  const uint64_t camera = asShot.creativeLut, look = first->settings().creativeLut;
  EXPECT_EQ(second->settings().creativeLut, look);
  for (uint64_t handle : {camera, look}) K7Z_HAC(&handle);
  EXPECT_EQ(std::pair(K7Z_HAD(camera), K7Z_HAD(look)), std::pair(17u, 33u));
  first.reset();
  EXPECT_EQ(std::pair(K7Z_HAD(camera), K7Z_HAD(look)), std::pair(17u, 33u));
  // The handles stay valid while one of the two clips is open and end with the last: then K7Z_HAD
  // gives 0 and K7Z_HAB null.
  second.reset();
  EXPECT_EQ(std::pair(K7Z_HAD(camera), K7Z_HAD(look)), std::pair(0u, 0u));
  EXPECT_EQ(K7Z_HAB(camera), nullptr);
}

// Through a host's IoInterface, which tells no modification time, and with an edit that keeps the file's size.
TEST(Look, AnEditedLutIsReadAgainByTheNextOpen) {
  const TempFolder folder;
  ClipDescription description = clipOfScene(chartScene, 128, 64);
  description.tags.text(171, "show.cube");
  const std::string path = writeClip(description, folder.path());
  MemoryFiles files;
  files.put(path, readFileBytes(path));
  files.put(folder / "show.cube", bytesOf(cubeOfOneColor("0.2 0.4 0.4")));
  // From here the library reads files through this object until K7Z_HAI is called, so that call
  // has to come before the object is destroyed.
  K7Z_HAH(&files);
  const HostClip before(path);
  EXPECT_GT(greenOverRed(before), 0.1);

  // The two texts have the same length, so neither size nor time can reveal the change. The clip
  // that is already open keeps the old table under its own handle.
  files.put(folder / "show.cube", bytesOf(cubeOfOneColor("0.4 0.2 0.4")));
  const HostClip after(path);
  EXPECT_LT(greenOverRed(after), -0.1);
  EXPECT_GT(greenOverRed(before), 0.1);
  EXPECT_NE(before.settings().creativeLut, after.settings().creativeLut);
  K7Z_HAI();
}

// The string hash of the C++ library: 8-byte words, each mixed by a bijection and folded into the state, then the
// last bytes. A word placed after two texts' difference can be chosen to cancel it.
constexpr uint64_t kHashMultiplier = 0xc6a4a7935bd1e995;
// Both constants have to match those of the library's 64-bit hash. If they do not, the test that
// uses them stops at its comparison of the two std::hash values.
constexpr uint64_t kHashSeed = 0xc70f6907;

// Applied twice, the two terms shifted by 47 cancel, and the one shifted by 94 in all is zero in
// 64 bits, so the value comes back.
uint64_t shiftMix(uint64_t value) { return value ^ (value >> 47); }  // its own inverse
uint64_t mixWord(uint64_t word) { return shiftMix(word * kHashMultiplier) * kHashMultiplier; }

uint64_t unmixWord(uint64_t mixed) {
  // The multiplier is odd, and an odd number is its own inverse modulo 8. Five steps take the 3
  // right bits to 6, 12, 24, 48 and 96, past the 64 needed. The products are meant to wrap modulo
  // 2^64.
  uint64_t inverse = kHashMultiplier;  // right to 3 bits; each Newton step doubles them
  for (int step = 0; step < 5; ++step) inverse *= 2 - kHashMultiplier * inverse;
  // Undoes mixWord from the outside in: the last multiplication, the shift, then the first
  // multiplication.
  return shiftMix(mixed * inverse) * inverse;
}

// The state after `words`, a multiple of 8 bytes at the start of a text of `length` bytes.
uint64_t hashStateAfter(std::string_view words, size_t length) {
  // The length goes into the starting state, so the caller has to pass that of the finished text,
  // not of the part hashed here.
  uint64_t state = kHashSeed ^ (length * kHashMultiplier);
  for (size_t at = 0; at < words.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, words.data() + at, sizeof word);
    state = (state ^ mixWord(word)) * kHashMultiplier;
  }
  return state;
}

// Two tables of one colour each, teal and magenta, in texts of one length and one std::hash: after the rows, a
// comment of 8 bytes that differs between the two.
std::pair<std::string, std::string> cubesOfOneHash() {
  std::string teal = cubeOfOneColor("0.2 0.4 0.4"), magenta = cubeOfOneColor("0.4 0.2 0.4");
  // Fills up to a multiple of 8 with at least one #, which opens the comment line. Each table has
  // 15 + 4913 * 12 = 58971 bytes, so 5 signs make it 58976, and with 8 bytes and a line end the
  // length is 58985.
  for (std::string* text : {&teal, &magenta}) text->append(8 - text->size() % 8, '#');
  const size_t length = teal.size() + 8 + 1;
  // The next state is (state ^ mixWord(word)) times the multiplier, so the two texts reach the
  // same state when mixWord(other) equals difference ^ mixWord(word). unmixWord solves that for
  // the other word. The line end that follows is the same in both, so the hashes stay equal.
  const uint64_t difference = hashStateAfter(teal, length) ^ hashStateAfter(magenta, length);
  // Starts from eight spaces and tries further words until the matching one has no line end in it.
  for (uint64_t word = 0x2020202020202020;; ++word) {
    const uint64_t other = unmixWord(difference ^ mixWord(word));
    char bytes[2][8];
    std::memcpy(bytes[0], &word, 8);
    std::memcpy(bytes[1], &other, 8);
    if (std::ranges::any_of(bytes[1], [](char c) { return c == '\n' || c == '\r'; })) continue;  // would end the line
    teal.append(bytes[0], 8).append("\n");
    magenta.append(bytes[1], 8).append("\n");
    return {teal, magenta};
  }
}

// A file is read again when its text changes, even to one of the same size and the same std::hash.
TEST(Look, AnEditToATextOfTheSameHashIsReadAgain) {
  const auto [teal, magenta] = cubesOfOneHash();
  ASSERT_EQ(teal.size(), magenta.size());
  ASSERT_EQ(std::hash<std::string_view>()(teal), std::hash<std::string_view>()(magenta));
  const TempFolder folder;
  const HostClip clip(writeClip(clipOfScene(chartScene, 128, 64), folder.path()));
  const std::string path = folder / "look.cube";
  writeFileText(path, teal);
  uint64_t before = K7Z_HAA(path.c_str(), nullptr);
  writeFileText(path, magenta);
  uint64_t after = K7Z_HAA(path.c_str(), nullptr);
  EXPECT_NE(after, before);
  EXPECT_GT(greenOverRed(clip, before), 0.1);
  EXPECT_LT(greenOverRed(clip, after), -0.1);
  for (uint64_t* lut : {&before, &after}) K7Z_HAC(lut);
}

// An open clip keeps the tables of the last four looks that it gave out. A record that names one released since
// decodes as one without a creative LUT.
TEST(Look, ARecordWhoseTableIsReleasedDecodesWithoutOne) {
  const TempFolder folder;
  const HostClip clip(writeClip(clipOfScene(chartScene, 128, 64), folder.path()));
  writeFileText(K7Z_AAH(clip), sidecarNaming("look.cube"));
  writeFileText(folder / "look.cube", cubeOfOneColor("0.2 0.4 0.4"));
  ClipProcessingRecord first = clip.settings();
  first.creativeLutEnabled = 1;
  EXPECT_GT(greenOverRed(clip, first), 0.1);

  std::vector<uint64_t> later;
  // Four new texts, differing just in blue, make four new tables. With the first that is five
  // looks given out, one more than the clip keeps, so the first one's table is released.
  for (const char* blue : {"0.1", "0.2", "0.3", "0.4"}) {
    writeFileText(folder / "look.cube", cubeOfOneColor(("0.4 0.2 " + std::string(blue)).c_str()));
    later.push_back(clip.settings().creativeLut);
  }
  EXPECT_EQ(K7Z_HAD(first.creativeLut), 0u);
  for (const uint64_t lut : later) EXPECT_EQ(K7Z_HAD(lut), 17u);
  // The same record with its flag cleared: equal bytes show that the released handle was passed
  // over and the rest of the look still applied.
  ClipProcessingRecord without = first;
  without.creativeLutEnabled = 0;
  EXPECT_TRUE(pictureWith(clip, first).bytes == pictureWith(clip, without).bytes);
}

}  // namespace
}  // namespace k7z::test
