// The clips of tests/data/clips, whose writer shares nothing with the library or with the clip builder.
#include "clip_fixture.h"
#include "container/frame/frame_visitor.h"
#include "decoded_planes.h"
#include "support/pgm.h"

namespace k7z::test {
namespace {

// The known answers for one clip, written down by hand rather than computed by the library, so
// that a fault shared by builder and reader cannot hide.
struct SampleClip {
  std::string folder, name;
  uint16_t version;
  uint32_t width, height, rateNumerator, rateDenominator;
  // Offset and size of the frames in the _001 file alone. The JPEG 2000 clip lists two, because
  // its third frame lies in the second file.
  std::vector<FileRange> framesOfFirstFile;
  uint32_t interPlaneMode;
  // Timecodes of frames 1 and 3. The JPEG 2000 edge code goes from 03:59:59:22 over :23 to
  // 04:00:00:00, so it also tests the carry into the hour.
  std::string firstEdge, lastEdge, firstAbsolute, lastAbsolute;
  // The wavelet clip expects NothingToVerify, which is a result of its own and not a failure.
  PayloadResult verification;
  std::string uuid, reelId, zavcode;
  float recordRate, shutterDegrees;
  // Largest difference allowed per sample against the stored planes of frame 1; 0 asks for an
  // exact match.
  int tolerance;
};

// clang-format off
const SampleClip kSampleClips[] = {
    {"jpeg2000", "B012_C034_0607XY", 0x50B, 256, 128, 24000, 1001, {{4096, 17208}, {40960, 17273}}, 2,
     "03:59:59:22", "04:00:00:00", "14:30:00:05", "14:30:00:07", PayloadResult::Ok,
     "59583730-3630-5F34-3330-435F32313042", "B012C034", "ZAVcode 7:1", 23.976f, 172.8f, 1},
    {"wavelet", "C056_C078_1112QR", 0x601, 288, 144, 25000, 1000, {{4096, 8224}, {16384, 8224}, {28672, 8160}}, 0,
     "05:00:00:24", "05:00:01:01", "09:15:20:00", "09:15:20:02", PayloadResult::NothingToVerify,
     "52513231-3131-5F38-3730-435F36353043", "C056C078", "ZAVcode 7:1", 25, 180, 1},
    {"dct", "D090_C001_0229K9", 0x601, 288, 144, 30000, 1001, {{4096, 19896}, {24576, 20177}, {45056, 20702}}, 1,
     "00:00:59:28", "00:01:00:00", "18:45:10:12", "18:45:10:14", PayloadResult::Ok,
     "394B3932-3230-5F31-3030-435F30393044", "D090C001", "MQ", 29.97f, 216, 0},
};
// clang-format on

class SampleClips : public ClipTest {
 protected:
  // Runs before each test body, so the clips are opened by their real paths without the fixture's
  // I/O interface.
  SampleClips() { removeIoInterface(); }

  // The first file is the one opened; further segments have to be found from it.
  OpenResult openSample(const SampleClip& clip) {
    return open(testDataPath("clips/" + clip.folder + "/" + clip.name + "_001.K7Z"));
  }
};

TEST_F(SampleClips, OpenWithTheirKnownValues) {
  for (const SampleClip& clip : kSampleClips) {
    SCOPED_TRACE(clip.folder);
    ASSERT_EQ(openSample(clip), OPEN_OK);
    EXPECT_EQ(set.videoFrameCount(), 3u);
    EXPECT_EQ(info.headerVersion, clip.version);
    EXPECT_EQ(info.codecVariant, clip.interPlaneMode);
    EXPECT_EQ(info.look.blackLevel, 64);
    EXPECT_EQ(info.firstFrameTimestamp, 1u);
    // Positions count from 0 here, while the timecode calls below count from 1, so 3 is the last
    // frame.
    for (size_t frame = 0; frame < clip.framesOfFirstFile.size(); ++frame)
      EXPECT_EQ(set.frameLocation(0, VideoStream::A, frame), clip.framesOfFirstFile[frame]);
    EXPECT_EQ(set.edgeTimecode(3), clip.lastEdge);
    EXPECT_EQ(set.absoluteTimecode(3), clip.lastAbsolute);

    // Numbers are read back as text as well, so their decimal form has to match exactly. The ids
    // are cut from the clip name: B012_C034_0607XY gives camera B, reel 012 and clip 034.
    const std::pair<const char*, std::string> keys[] = {
        {"image_width", std::to_string(clip.width)},
        {"image_height", std::to_string(clip.height)},
        {"framerate_numerator", std::to_string(clip.rateNumerator)},
        {"framerate_denominator", std::to_string(clip.rateDenominator)},
        {"start_edge_timecode", clip.firstEdge},
        {"start_absolute_timecode", clip.firstAbsolute},
        {"clip_uuid", clip.uuid},
        {"reel_id_8_character", clip.reelId},
        {"reel_id_full", clip.name},
        {"original_filename", clip.name + "_001.K7Z"},
        {"camera_id", clip.name.substr(0, 1)},
        {"reel_id", clip.name.substr(1, 3)},
        {"clip_id", clip.name.substr(6, 3)},
        {"zavcode", clip.zavcode},
        {"camera_model_id", "5"},
        {"camera_model", "ORVA-X"},
        {"camera_firmware_revision", "70123"},
        {"sensor_id", "4"},
        {"sensor_name", "WYVRIN 6K S35"},
        {"sensor_olpf_name", "DIM SCENE TUNED"},
        {"iso", "640"},
        {"white_balance_kelvin", "8000"},
        {"white_balance_tint", "0"},
        {"exposure_time", "20000"},
        {"clip_default_color_version", "3"},
        {"resolution_format_name", "0K 2:1"},
        {"user_timecode_preference", "1"},
        {"user_scene", "test chart"},
        {"lens_name", "Zoom 24-70"},
        {"dropped_frame_count", "0"},
        {"hdr_mode", "0"},
    };
    for (const auto& [key, value] : keys) EXPECT_EQ(store.getString(key), value) << key;
    // Rates and angles such as 23.976 are compared as floats, since their text would depend on
    // rounding.
    EXPECT_FLOAT_EQ(store.getFloat("record_framerate"), clip.recordRate);
    EXPECT_FLOAT_EQ(store.getFloat("shutter_degrees"), clip.shutterDegrees);

    MetadataStore frameStore;
    ASSERT_TRUE(set.readFrameMetadata(3, frameStore));
    // The third frame lies two steps of 41708 after the first: 8590018008. The value needs more
    // than 32 bits, so a cut-off timestamp would show.
    EXPECT_EQ(frameStore.getString("frame_timestamp"), std::to_string(8589934592 + 2 * 41708));
    EXPECT_EQ(frameStore.getString("frame_edge_timecode"), clip.lastEdge);
    EXPECT_FALSE(frameStore.has("sensor_name")) << "only per-frame keys remain";
  }
}

// Takes each frame along two paths: the codestream is decoded to planes, and the raw payload is
// parsed again from memory and verified.
TEST_F(SampleClips, FramesVerifyAndDecodeToTheirPlanes) {
  for (const SampleClip& clip : kSampleClips) {
    SCOPED_TRACE(clip.folder);
    ASSERT_EQ(openSample(clip), OPEN_OK);
    // These are the planes of the first frame, used for all three frames below.
    const std::vector<uint16_t> expected = readPgm("clips/" + clip.folder + "/frame0.pgm").samples;

    for (uint64_t n = 1; n <= 3; ++n) {
      ClipInfo frameInfo;
      const auto planes = decodePlanes(set.readCodestreamToScratch(VideoStream::A, n, frameInfo, nullptr), frameInfo);
      ASSERT_FALSE(planes.empty());
      // The comparison must be true for frame 1 and false for frames 2 and 3. A reader that kept
      // returning the first frame would therefore fail, although each picture decodes.
      EXPECT_EQ(largestDifference(planes, expected) <= clip.tolerance, n == 1);

      const Bytes payload = rawFrame(n);
      VideoFrame frame = VideoFrame::fromBuffer(payload).value();
      // Verify mode needs neither of the two visitor arguments, so both are null.
      EXPECT_EQ(FrameVisitor(nullptr, nullptr).decodeFramePayload(frame, PayloadMode::Verify), clip.verification);
    }
  }
}

// Uses the JPEG 2000 clip, whose third frame and its sound lie in the second file.
TEST_F(SampleClips, AudioRunsOnIntoTheSecondFile) {
  ASSERT_EQ(openSample(kSampleClips[0]), OPEN_OK);
  EXPECT_EQ(set.frameLocation(1, VideoStream::A, 0), (FileRange{4096, 17607}));
  EXPECT_EQ(set.audioBlockCount(), 3u);
  EXPECT_EQ(store.getInt("channel_mask"), 3u);
  EXPECT_EQ(store.getInt("samplerate"), 48000u);
  EXPECT_EQ(store.getInt("sample_size"), 24u);
  // At 24000/1001 frames and 48000 samples a second, a frame lasts 48000 * 1001 / 24000 = 2002
  // samples. Three blocks give 6006 of the 7000 requested.
  expectAudio(0, 7000, 6006);
}

}  // namespace
}  // namespace k7z::test
