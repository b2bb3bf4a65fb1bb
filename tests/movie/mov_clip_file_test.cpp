/*
 * Opens generated camera movies and checks what a MovClipFile reports and reads from them. A test
 * changes the movie description, open builds and stores its bytes and fills fileInfo and store,
 * and the calls after that add frame or header values to info and store. Frames and audio blocks
 * are counted from 1, and a read that cannot be done gives zero bytes. The last test feeds in cut
 * and altered files to check that sizes and reads stay within bounds.
 */
#include "movie/qrix/mov_clip_file.h"

#include <cmath>
#include <random>

#include "metadata/metadata_store.h"
#include "movie_fixture.h"
#include "runtime/feature_flags.h"
#include "support/clip/clip_tags.h"
#include "support/qrix_movie.h"

namespace k7z::test {
namespace {

using Edit = std::function<void(QrixMovie&)>;

class MovieClip : public MovieTest {
 protected:
  // Feature flags outlive the fixture, so a test that sets one would otherwise change the tests
  // after it.
  ~MovieClip() override {
    setFeatureFlag(FLAG_EXTENDED_FEATURES, 0);
    setFeatureFlag(FLAG_MOVIE_TIMING_MODE, 0);
  }

  // Clears all outputs before opening, so that a value seen later comes from this file and not
  // from an earlier one in the same test.
  OpenResult openBytes(const Bytes& bytes) {
    clip.close();
    files.put(kPath, bytes);
    fileInfo = {};
    info = {};
    store = {};
    return clip.open(kPath, fileInfo, store);
  }

  // The edit works on a copy and is gone after the call. Changes made to the movie member itself
  // stay for later opens in the same test.
  OpenResult open(const Edit& edit = [](QrixMovie&) {}) {
    QrixMovie edited = movie;
    edit(edited);
    return openBytes(buildMovie(edited).bytes);
  }

  // The codec input of a frame; empty on failure.
  Bytes readFrame(uint64_t n, size_t capacity = 100) {
    Bytes part(capacity);
    info.frameHeaderReadSize = 1024;
    part.resize(clip.readFramePrefixed(n, part, info, store));
    return part;
  }

  // True only if the movie opens with this tag and the metadata of its first frame can be read.
  bool applyFrameWith(uint32_t tag, const Bytes& value) {
    return open([&](QrixMovie& m) { m.frameTags[tag] = value; }) == OPEN_OK &&
           clip.readFrameMetadata(1, 4096, info, store);
  }

  // The crop leaves 330 - 4 - 6 = 320 by 204 - 1 - 3 = 200.
  QrixMovie movie = qrixMovie(bytesOf("payload"), 330, 204, {.left = 4, .right = 6, .top = 1, .bottom = 3});
  MovClipFile clip;
  ClipFileInfo fileInfo;
  ClipInfo info;
  MetadataStore store;
};

TEST_F(MovieClip, OpensOnlyWithASizeAFrameAndARateInRange) {
  const auto rate = [](uint32_t numerator, uint32_t denominator) -> Edit {
    return [=](QrixMovie& m) { m.cameraTags[0x16] = rationalTag({numerator, denominator}); };
  };
  // Both ends of the range, 23.976 and 1000, are allowed. A rate of 0 / 0 or no rational at all
  // counts as out of range, as does a missing 0x22 or a zero 0x23. The PZAV and PK7Z entries open
  // too, but as the other kind of movie.
  const std::pair<Edit, ClipKind> cases[] = {
      {rate(23976, 1000), CLIP_KIND_QRIX_MOVIE},
      {rate(1000, 1), CLIP_KIND_QRIX_MOVIE},
      {rate(23975, 1000), CLIP_KIND_NONE},
      {rate(1001, 1), CLIP_KIND_NONE},
      {rate(0, 0), CLIP_KIND_NONE},
      {[](QrixMovie& m) { m.cameraTags[0x16] = rationalTag({}); }, CLIP_KIND_NONE},
      {[](QrixMovie& m) { m.cameraTags.erase(0x22); }, CLIP_KIND_NONE},
      {[](QrixMovie& m) { m.cameraTags[0x23] = shortTag(0); }, CLIP_KIND_NONE},
      {[](QrixMovie& m) { m.brand = "isom"; }, CLIP_KIND_NONE},
      {[](QrixMovie& m) { m.sampleEntry = "avc1"; }, CLIP_KIND_NONE},
      {[](QrixMovie& m) { m.sampleEntry = "PZAV"; }, CLIP_KIND_K7Z_MOVIE},
      {[](QrixMovie& m) { m.sampleEntry = "PK7Z"; }, CLIP_KIND_K7Z_MOVIE},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [edit, kind] = cases[i];
    EXPECT_EQ(open(edit), kind == CLIP_KIND_NONE ? OPEN_BAD_FILE : OPEN_OK) << i;
    EXPECT_EQ(clip.kind(), kind) << i;
  }
  // Only the first ftyp counts: the brand in the second one does not make up for it.
  EXPECT_EQ(openBytes(join({box("ftyp", {zeros(8)}), box("ftyp", {bytesOf("pevr"), zeros(4)})})), OPEN_BAD_FILE);
}

TEST_F(MovieClip, AnswersNothingOnceClosed) {
  movie.audio = MovieAudio{};
  ASSERT_EQ(open(), OPEN_OK);
  clip.close();
  EXPECT_EQ(files.openFileCount(), 0u);
  // The buffer is large, so a zero result cannot be blamed on its size.
  Bytes samples(800);
  EXPECT_EQ(clip.readAudioSamples(1, samples), 0u);
  EXPECT_THAT(readFrame(1), IsEmpty());
  EXPECT_FALSE(clip.videoFrameLocation(1));
}

TEST_F(MovieClip, PutsATileTableBeforeThePayload) {
  movie.codestreams.push_back(bytesOf("second"));
  movie.frameCount = 2;
  ASSERT_EQ(open(), OPEN_OK);
  // The 16 bytes in front are a fixed pair, the cropped size, a zero, the payload length, and the
  // crop as top, bottom, left and right: 1, 3, 4, 6.
  EXPECT_EQ(readFrame(2), join({{1, 5}, u16s({320, 200, 0}), u32s({6}), {1, 3, 4, 6}, bytesOf("second")}));
  EXPECT_EQ(std::tuple(info.recording.width, info.recording.height), std::tuple(320u, 200u));
  EXPECT_THAT(readFrame(0), IsEmpty());
  EXPECT_THAT(readFrame(3), IsEmpty());
  // The buffer must hold the table and the payload, 16 + 7 bytes. With one byte less nothing is
  // returned, not a shortened frame.
  EXPECT_EQ(readFrame(1, 16 + 7).size(), 16u + 7);
  EXPECT_THAT(readFrame(1, 16 + 6), IsEmpty());

  // With this flag set the clip keeps the full 330 by 204 and the four crop bytes are zero. The
  // clip is opened again before the new size is checked.
  setFeatureFlag(FLAG_MOVIE_TIMING_MODE, 1);
  ASSERT_EQ(open(), OPEN_OK);
  EXPECT_EQ(std::tuple(fileInfo.width, fileInfo.height), std::tuple(330u, 204u));
  EXPECT_EQ(readFrame(1), join({{1, 5}, u16s({330, 204, 0}), u32s({7}), zeros(4), bytesOf("payload")}));
}

TEST_F(MovieClip, ReadsFramesWhoseBoxesOutgrowTheReadSize) {
  movie.codestreams = {Bytes(100000, 7)};
  movie.frameCount = 3;
  // The tags of the first frame end just short of 1024 bytes, so that QRTH straddles the read size.
  movie.editFrameTags = [](FrameTags& tags, size_t frame) { tags = {{0x02000001, zeros(frame == 1 ? 5000 : 965)}}; };
  // Puts the index behind the media data, so opening has to find it after all frames.
  movie.moovFirst = false;
  ASSERT_EQ(open(), OPEN_OK);
  ASSERT_TRUE(clip.readFrameMetadata(1, 4096, info, store));
  // The 4096 passed in is replaced by what this frame needs, which is 1024.
  EXPECT_EQ(info.frameHeaderReadSize, 1024);
  for (const uint64_t n : {1, 2, 3}) EXPECT_EQ(readFrame(n, 200000).size(), 16u + 100000) << n;
  // The second frame has 5000 bytes of tags, so a first read of 1024 is too short and has to grow.
  // The size that is kept, 5120, is a multiple of 1024.
  EXPECT_TRUE(clip.readFrameMetadata(2, 1024, info, store));
  EXPECT_EQ(info.frameHeaderReadSize, 5120);
}

TEST_F(MovieClip, RefusesDamagedFrames) {
  // Bytes written over one box of a good frame. From the type, -4 is the size field, 4 the version
  // and 8 the first content byte.
  struct Damage {
    std::string_view box;
    int offset;  // from the box's type
    Bytes bytes;
    bool tagsSurvive;
  };
  const Damage cases[] = {
      {"QRIX", 0, bytesOf("QRIY"), false}, {"QRFM", 4, bytesOf("0101"), false},
      {"QRHM", 4, bytesOf("0101"), false}, {"QRFH", -4, u32s({1 << 20}), false},
      {"QRMT", -4, u32s({0}), false},      {"QRMT", -4, u32s({12}), false},
      {"QRMT", -4, u32s({16}), false},     {"QRMT", 8, {1}, false},
      {"QRTH", 0, bytesOf("QRTX"), true},  {"QRTI", 4, bytesOf("0101"), true},
      {"QRTI", 8, u32s({0}), true},        {"QRTI", 8, u32s({~0u}), true},
      {"QRTI", 8, u32s({8}), true},        {"QRTA", 0, bytesOf("QRTX"), true},
  };
  // Built once; each case damages its own copy, so the damages do not add up.
  const BuiltMovie built = buildMovie(movie);
  for (const Damage& damage : cases) {
    SCOPED_TRACE(std::string(damage.box) + " + " + std::to_string(damage.offset));
    Bytes bytes = built.bytes;
    // The search begins at the frame, so equal letters earlier in the file are not hit.
    const auto frame = std::span(bytes).subspan(built.frameOffsets[0]);
    std::ranges::copy(damage.bytes,
                      std::search(frame.begin(), frame.end(), damage.box.begin(), damage.box.end()) + damage.offset);
    // Opening still succeeds, because damage inside a frame shows only when that frame is read.
    ASSERT_EQ(openBytes(bytes), OPEN_OK);
    // Damage from QRTH on lies behind the tags, so the metadata can still be read while the
    // payload cannot.
    EXPECT_EQ(clip.readFrameMetadata(1, 4096, info, store), damage.tagsSurvive);
    EXPECT_THAT(readFrame(1), IsEmpty());
  }

  EXPECT_FALSE(applyFrameWith(0x0200523D, u16s({5, 0x403B, 0}))) << "a header item that is too short";
  // These changes go into the movie member, so the call below has all four tags unrecorded at
  // once, together with a value that has one number too many.
  for (const uint32_t tag : {0x01900007, 0x02000001, 0x0200523D, 0x0190000A}) movie.frameTags[tag] = std::nullopt;
  EXPECT_TRUE(applyFrameWith(0x01100112, u16s({1, 99}))) << "tags that may be unrecorded, and one that is too long";
}

TEST_F(MovieClip, FrameTagsBecomeKeys) {
  struct Case {
    uint32_t tag;
    Bytes value;
    std::map<std::string, std::string> keys;
  };
  // Orientation 2 mirrors left to right, 4 top to bottom, and 3 does both, which is half a turn.
  const auto flips = [](uint16_t orientation, const char* horizontal, const char* vertical) {
    return Case{0x01100112, u16s({orientation}), {{"flip_horizontal", horizontal}, {"flip_vertical", vertical}}};
  };
  // The stored modes 2, 3 and 4 become 2, 1 and 0, so the order is reversed.
  const auto lensMode = [](uint8_t stored, const char* mode) {
    return Case{0x01900005, join({{stored}, zeros(16)}), {{"lens_distortion_correction", mode}}};
  };
  // Exposure is given in millionths of a second, 0.02 becoming 20000, and NAN gives an empty text.
  // Aperture is stored in tenths and rounded: 3.96 becomes 39.6 and then 40, so the label says
  // f/4. A value too large for 32 bits is held at 4294967295.
  const Case cases[] = {
      flips(1, "0", "0"),
      flips(2, "1", "0"),
      flips(3, "1", "1"),
      flips(4, "0", "1"),
      {0x0110829A, f32s({0.02f}), {{"exposure_time", "20000"}, {"lens_focal_length", "0"}, {"lens_aperture", ""}}},
      {0x0110829A, f32s({NAN}), {{"exposure_time", ""}}},
      {0x0110829D,
       f32s({2.8f}),
       {{"lens_aperture", "28"}, {"lens_aperture_label", "f/2.8"}, {"lens_aperture_units", "0"}}},
      {0x0110829D, f32s({3.96f}), {{"lens_aperture", "40"}, {"lens_aperture_label", "f/4"}}},
      {0x0110829D, f32s({1e30f}), {{"lens_aperture", "4294967295"}}},
      {0x0110920A, f32s({35.5f}), {{"lens_focal_length", "35.5"}}},
      lensMode(2, "2"),
      lensMode(3, "1"),
      lensMode(4, "0"),
      {0x0200523D,
       ClipTags().text(2, "embedded").bytes(),
       {{"lens_mount", "Pevra"}, {"clip_default_color_version", "3"}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(applyFrameWith(c.tag, c.value));
    for (const auto& [key, value] : c.keys) EXPECT_EQ(store.getString(key), value) << key;
  }
}

TEST_F(MovieClip, FrameTagsGiveTheColourAndTheLensModel) {
  // The centre is stored in pixels and divided by the uncropped size: 165 / 330 = 0.5 and 51 / 204
  // = 0.25. With the cropped width of 320 the first would not be 0.5.
  movie.frameTags[0x01900008] = f32s({165, 51});
  ASSERT_TRUE(applyFrameWith(0x01900005, join({{1}, f32s({0.5f, -0.25f, 2, 0})})));
  EXPECT_THAT(info.lensCenter, ElementsAre(0.5f, 0.25f));
  // Coefficients are kept in hundredths, so 0.5 becomes 50.
  EXPECT_THAT(info.lensDistortionCoefficients, ElementsAre(50, -25, 200, 0));
  const ProfileRecord& record = info.colorProfile.record;
  EXPECT_EQ(std::tuple(record.exposureIndex, record.blackCode, record.greyCode, record.whiteCode, record.nativeRGain,
                       record.nativeBGain, info.colorProfile.kelvin),
            std::tuple(800u, 4033, 4833, 61646, kMovieRedGain, kMovieBlueGain, 5600.0f));
  // Multiplying by the unit vector for green picks the middle column, so this compares one matrix
  // element and would notice swapped rows and columns.
  EXPECT_FLOAT_EQ((record.cameraToXyz * Vec3{0, 1, 0})[0], 0.3576f);

  // A zero in this tag still lets the metadata be read, and the centre becomes 0, 0.
  ASSERT_TRUE(applyFrameWith(0x01100101, u32s({0})));
  EXPECT_THAT(info.lensCenter, ElementsAre(0, 0));
}

TEST_F(MovieClip, CameraTagsGiveTheWhiteBalanceMode) {
  // For KELVIN the two rationals decide: a second value of -1, stored as ~0u, gives mode 2, and
  // two zeros give 0. Three rationals also give 0, although none of them is zero. For AUTO0 the 5
  // changes nothing and the mode stays 1.
  const std::tuple<const char*, std::vector<uint32_t>, uint32_t> cases[] = {
      {"MANUAL PRESET 1", {}, 1},  {"AUTO0", {0, 1, 5, 1}, 1},        {"KELVIN", {0, 1, ~0u, 1}, 2},
      {"KELVIN", {0, 1, 0, 1}, 0}, {"KELVIN", {1, 1, 1, 1, 1, 1}, 0},
  };
  for (const auto& [text, adjust, mode] : cases) {
    movie.cameraTags[0x02000005] = textTag(text);
    movie.cameraTags[0x0200003F] = rationalTag(adjust);
    ASSERT_EQ(open(), OPEN_OK);
    clip.applyHeader(info, store);
    EXPECT_EQ(info.colorProfile.whiteBalanceMode, mode) << text;
  }
}

TEST_F(MovieClip, IncompleteCalibrationPointsAreLeftOut) {
  // A record is a temperature and two fractions, 18 bytes in all. The first has no temperature and
  // the next two have a zero denominator in one gain each, so only 5000 is left, with 3 / 2 and 5
  // / 4. The zeros fill the block up to ten records and must not count as points.
  movie.cameraTags[0x1018] =
      blockTag(join({u16s({0}), u32s({1, 1, 1, 1}), u16s({3000}), u32s({1, 0, 1, 1}), u16s({4000}), u32s({1, 1, 1, 0}),
                     u16s({5000}), u32s({3, 2, 5, 4}), zeros(6 * 18)}));
  ASSERT_EQ(open(), OPEN_OK);
  clip.applyHeader(info, store);
  ASSERT_EQ(info.colorProfile.points().size(), 1u);
  const CalibrationPoint& point = info.colorProfile.points()[0];
  EXPECT_EQ(std::tuple(point.temperature, point.redGain, point.blueGain), std::tuple(5000, 1.5f, 1.25f));
}

TEST_F(MovieClip, AudioInAnyOtherFormatIsLeftOut) {
  const MovieAudio unusable[] = {
      {.sampleRate = 44100}, {.sampleRate = NAN}, {.bits = 16},     {.bits = 32},
      {.flags = 4},          {.flags = 8},        {.channels = 33}, {.wideOffsets = false},
  };
  for (const MovieAudio& audio : unusable) {
    movie.audio = audio;
    // Sound that cannot be used does not stop the clip from opening; it only reports no audio.
    ASSERT_EQ(open(), OPEN_OK);
    EXPECT_EQ(fileInfo.audioBlockCount + fileInfo.audioChannelCount, 0u);
    EXPECT_FALSE(store.has("channel_mask"));
  }
  // 32 channels fill the 32-bit mask completely, which is why 33 is refused above.
  movie.audio = MovieAudio{.channels = 32};
  ASSERT_EQ(open(), OPEN_OK);
  EXPECT_EQ(store.getInt("channel_mask"), 0xFFFFFFFFu);
}

TEST_F(MovieClip, AudioIsReadAsWholeWords) {
  movie.audio = MovieAudio{.channels = 1, .chunkSamples = {1000, 3}};
  ASSERT_EQ(open(), OPEN_OK);
  // 1000 samples of one channel become 4000 bytes, because each is handed out as a 32-bit word.
  EXPECT_EQ(clip.audioBlockLocation(1)->size, 4000u);
  EXPECT_EQ(fileInfo.largestAudioBlock, 4000u);

  const auto word = [&](uint64_t position) { return movieAudioWord(*movie.audio, position, 0); };
  // The filler 0xEE shows whether a short read touches bytes behind the ones it returns.
  Bytes out(16, 0xEE);
  // Block 2 has three words, so from byte 4 there are 8 bytes left. It begins at sample 1000, so
  // the words are 1001 and 1002.
  EXPECT_EQ(clip.readAudioRange(2, 4, out), 8u);
  EXPECT_EQ(out, join({u32s({word(1001), word(1002)}), Bytes(8, 0xEE)}));
  EXPECT_EQ(clip.readAudioSamples(2, out), 12u);
  // A whole block is read or nothing: 4000 bytes do not fit into 16.
  EXPECT_EQ(clip.readAudioSamples(1, out), 0u);
  // Offsets and buffer sizes must be multiples of four. An offset of 12 is the end of the block,
  // and block 3 does not exist.
  EXPECT_EQ(clip.readAudioRange(2, 2, out), 0u);
  EXPECT_EQ(clip.readAudioRange(2, 12, out), 0u);
  EXPECT_EQ(clip.readAudioRange(2, 0, std::span(out).first(6)), 0u);
  EXPECT_EQ(clip.readAudioRange(3, 0, out), 0u);
}

TEST_F(MovieClip, OnlyFloatAudioHasChannelGains) {
  // The word in front marks the block as a list of gains, and the floats after it belong to the
  // channels in order.
  movie.cameraTags[0x101E] = blockTag(join({u32s({0x01000000}), f32s({-0.5f, 2, 3})}));
  movie.audio = MovieAudio{.bits = 32, .flags = MovieAudio::kPackedFloat};
  ASSERT_EQ(open(), OPEN_OK);
  // The sign of -0.5 is dropped. The third channel answers 0 even though the block holds a 3 for
  // it.
  EXPECT_THAT((std::array{clip.audioChannelValue(0), clip.audioChannelValue(1), clip.audioChannelValue(2)}),
              ElementsAre(0.5f, 2, 0));
  movie.audio = MovieAudio{};
  ASSERT_EQ(open(), OPEN_OK);
  EXPECT_EQ(clip.audioChannelValue(0), 0);
}

// Whatever opens must keep its promises: sizes that the file can back, and reads that stay inside their buffers.
TEST_F(MovieClip, SurvivesTruncatedAndMutatedFiles) {
  movie.frameCount = 2;
  movie.audio = MovieAudio{.chunkSamples = {4, 2}};
  movie.timecode = MovieTimecode{.frameNumber = 1234, .dropFrame = true};
  movie.cameraTags[0x11] = textTag("2023:07:14 09:05:03");
  movie.frameTags[0x0200523D] = ClipTags().u16(59, 800).bytes();
  // The same movie goes in with its index in front and behind, so cuts and changes hit both
  // layouts.
  std::vector<Bytes> seeds = {buildMovie(movie).bytes};
  movie.moovFirst = false;
  seeds.push_back(buildMovie(movie).bytes);
  for (const char* name : {"moov-first.mp4", "edit-lists.mp4", "fragments-two-tracks.mp4", "fragment-per-sample.mp4"}) {
    seeds.push_back(readFileBytes(testDataPath(std::string("movie/") + name)));
  }

  size_t opened = 0;
  // Files that are refused are skipped. An ASSERT in here leaves only this lambda, so the loops
  // below go on after a failure.
  const auto exercise = [&](const Bytes& bytes) {
    if (openBytes(bytes) != OPEN_OK) return;
    ++opened;
    ASSERT_LE(fileInfo.largestVideoFrame, bytes.size());
    // The factor 4 / 3 allows for samples that grow from three stored bytes to four.
    ASSERT_LE(fileInfo.largestAudioBlock, bytes.size() * 4 / 3);
    ASSERT_LE(fileInfo.videoFrameCount, bytes.size());
    // The buffer is exactly as large as the clip promised, so a promise that is too small meets a
    // real read.
    for (uint64_t n = 1; n <= fileInfo.videoFrameCount; ++n) readFrame(n, fileInfo.largestVideoFrame);
    Bytes samples(fileInfo.largestAudioBlock);
    for (uint64_t n = 1; n <= fileInfo.audioBlockCount; ++n) clip.readAudioSamples(n, samples);
  };

  // The fixed seed and the plain % give the same files in each run and with each standard library,
  // so a failure can be repeated. The distributions in <random> may differ between libraries.
  std::mt19937 random(16);
  constexpr uint32_t kNasty[] = {0, 1, 7, 8, 12, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFF};
  for (const Bytes& seed : seeds) {
    for (size_t size = 0; size < seed.size(); size += 11)
      exercise({seed.begin(), seed.begin() + static_cast<ptrdiff_t>(size)});
    for (int round = 0; round < 1000; ++round) {
      Bytes bytes = seed;
      // One to four words are overwritten in a round. About two in three come from the list of
      // edge values, the rest are random.
      for (int hits = 1 + round % 4; hits > 0; --hits) {
        const Bytes word =
            u32s({random() % 3 ? kNasty[random() % std::size(kNasty)] : static_cast<uint32_t>(random())});
        // The last possible start is size - 4, so the four bytes stay inside the copy.
        std::ranges::copy(word, &bytes[random() % (bytes.size() - 3)]);
      }
      exercise(bytes);
    }
  }
  // If nearly all files were refused, the checks above would hardly run and the test would pass
  // without meaning much.
  EXPECT_GT(opened, 500u);
}

}  // namespace
}  // namespace k7z::test
