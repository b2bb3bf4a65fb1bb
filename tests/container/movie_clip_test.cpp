// The file set's side of a movie clip, over a movie file that is made up here.
#include <stdexcept>

#include "clip_fixture.h"

namespace k7z::test {
namespace {

// With these defaults the open succeeds, so each failure case has to change just one field.
struct MovieScript {
  ClipKind kind = CLIP_KIND_QRIX_MOVIE;
  OpenResult result = OPEN_OK;
  uint32_t width = 640;
  bool throws = false;
  bool framesReadable = true;
  int64_t frameHeaderSize = 2048;
};

// Plays a movie file from its script: open reports fixed facts about the clip, and the frame calls
// return small recognisable values, so the tests can tell what the file set passed on and what it
// held back.
class ScriptedMovie final : public MovieMediaFile {
 public:
  explicit ScriptedMovie(const MovieScript& script) : script_(script) {}

  ClipKind kind() const override { return script_.kind; }
  OpenResult open(const std::string&, ClipFileInfo& info, MetadataStore& store) override {
    if (script_.throws) throw std::runtime_error("damaged");
    info.width = script_.width;
    info.height = 480;
    info.frameRateNumerator = 24200;  // which counts as 25, not 24
    info.frameRateDenominator = 1000;
    info.videoFrameCount = 3;
    info.clipId[15] = 0xAB;
    // Frame number 24 is the last of a second that counts 25, so the second frame's timecode has
    // to be 01:02:04:00. Counting by 24 would have no such number.
    info.edgeTimecodeText = "01:02:03:24";
    info.absoluteTimecodeText = "10!00:00:00";
    store.setFloat("record_framerate", 50);
    // Read as microseconds this is 0.01 s, half of a frame's time at 50 frames a second, from
    // which the shutter angle of 180 degrees follows.
    store.setFloat("exposure_time", 10000);
    store.setInt("lens_focus_distance", 900);
    return script_.result;
  }
  void close() override {}
  std::optional<FileRange> videoFrameLocation(uint64_t) const override { return FileRange{100, 5000}; }
  AudioFormat audioFormat() const override { return AUDIO_FORMAT_FLOAT32; }
  size_t readAudioSamples(uint64_t, std::span<uint8_t>) override { return 0; }
  size_t readAudioRange(uint64_t, uint64_t, std::span<uint8_t>) override { return 0; }
  std::optional<FileRange> audioBlockLocation(uint64_t) const override { return std::nullopt; }

  void applyHeader(ClipInfo& info, MetadataStore&) override { info.sensor.sensorCode = 128; }
  bool readFrameMetadata(uint64_t, uint64_t, ClipInfo& info, MetadataStore& store) override {
    // The size has to find its way through ClipInfo into readFramePrefixed, which answers with
    // 2048 / 1024 = 2 as its second byte.
    info.frameHeaderReadSize = script_.frameHeaderSize;
    // Written to be held back: the test checks that this name does not reach the store for a
    // single frame.
    store.setString("sensor_name", "not per frame");
    return script_.framesReadable;
  }
  size_t readFramePrefixed(uint64_t n, std::span<uint8_t> out, ClipInfo& info, MetadataStore&) override {
    out[0] = static_cast<uint8_t>(n);
    out[1] = static_cast<uint8_t>(info.frameHeaderReadSize / 1024);
    return 2;
  }

 private:
  MovieScript script_;
};

class MovieClip : public ClipTest {
 protected:
  OpenResult openMovie(const MovieScript& script, const std::string& path = "take_001.mov") {
    // Tests open several movies in turn, so the set is cleared first. ScriptedMovie does not look
    // at the 100 bytes; they make the path exist, and a path without a file gives
    // OPEN_CANNOT_OPEN.
    set.reset();
    files.put("take_001.mov", Bytes(100));
    return open(path, [&] { return std::make_unique<ScriptedMovie>(script); });
  }
};

TEST_F(MovieClip, OpensAsOneSegment) {
  ASSERT_EQ(openMovie({}), OPEN_OK);
  EXPECT_EQ(set.kind(), CLIP_KIND_QRIX_MOVIE);
  EXPECT_EQ(set.segmentName(0)->path, "take_001.mov");
  EXPECT_EQ(set.audioFormat(), AUDIO_FORMAT_FLOAT32);
  EXPECT_TRUE(set.timecodeCountsEveryFrame());
  EXPECT_EQ(std::pair(info.recording.colorSpace, info.recording.gamma), std::pair(1, 15));
  EXPECT_EQ(store.getString("zavcode"), "Qrix");
  EXPECT_EQ(store.getInt("image_width"), 640u);
  EXPECT_EQ(store.getString("start_edge_timecode"), "01:02:03:24");
  // The id's last byte, clipId[15], becomes the last pair of digits.
  EXPECT_EQ(store.getString("clip_uuid"), "00000000-0000-0000-0000-0000000000AB");
  EXPECT_FLOAT_EQ(store.getFloat("shutter_degrees"), 180);
  EXPECT_TRUE(store.has("iso") && store.has("white_balance_kelvin") && !store.has("lens_distance_units"));

  EXPECT_EQ(codecInput(3), Bytes({3, 2})) << "frames are read with the size that the first one asked for";
  EXPECT_TRUE(codecInput(4).empty());
  // Raw frames stay empty for a movie, even though videoFrameLocation reports a range for them.
  EXPECT_TRUE(rawFrame(1).empty());
  MetadataStore frameStore;
  ASSERT_TRUE(set.readFrameMetadata(2, frameStore));
  EXPECT_EQ(frameStore.getString("frame_edge_timecode"), "01:02:04:00");
  EXPECT_FALSE(frameStore.has("sensor_name"));

  ASSERT_EQ(openMovie({.kind = CLIP_KIND_K7Z_MOVIE}), OPEN_OK);
  EXPECT_EQ(std::pair(info.recording.colorSpace, info.recording.gamma), std::pair(15, 18));
  EXPECT_EQ(store.getString("zavcode"), "K7Z PE");
  EXPECT_TRUE(info.sensor.defaultDeb && store.getInt("output_transform") == 1 && store.has("lens_distance_units"));
}

TEST_F(MovieClip, FailuresLeaveTheSetEmpty) {
  EXPECT_EQ(openMovie({}, "missing.mov"), OPEN_CANNOT_OPEN);
  const std::pair<MovieScript, OpenResult> cases[] = {{{.result = OPEN_FAILED}, OPEN_FAILED},
                                                      {{.throws = true}, OPEN_FAILED},
                                                      {{.width = 0}, OPEN_BAD_FILE},
                                                      {{.frameHeaderSize = 5120}, OPEN_BAD_FILE},
                                                      {{.framesReadable = false}, OPEN_BAD_FILE}};
  for (const auto& [script, result] : cases) {
    EXPECT_EQ(openMovie(script), result);
    // Several of these failures come after the movie has already reported three frames, and
    // nothing of that may remain in the set.
    EXPECT_EQ(set.segmentCount() + set.videoFrameCount(), 0u);
  }
  // Without a function that makes a movie file, the same 100 bytes are refused.
  EXPECT_EQ(open("take_001.mov"), OPEN_BAD_FILE);
}

}  // namespace
}  // namespace k7z::test
