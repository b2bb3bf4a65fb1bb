/*
 * Reads sound, motion samples, markers and external texts back through the exported functions and
 * compares them with what was put into the clip. A test fills description_, and open() writes it
 * to the fixture's folder and loads it; the float sound test builds a movie instead. Expected
 * sound is computed from position and channel, so a block or range can be checked at its exact
 * place. Sound arrives with the high byte first and is swapped before it is compared.
 */
#include <gmock/gmock.h>

#include <bit>
#include <cmath>

#include "support/clip_builder.h"
#include "support/host_clip.h"
#include "support/qrix_movie.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;
using Words = std::vector<uint32_t>;

class Tracks : public testing::Test {
 protected:
  // Writes the description as it stands at the moment of the call, so changes to description_ must
  // come before it.
  HostClip open() { return HostClip(writeClip(description_, folder_.path())); }

  // Samples `first`.. of every channel, as numbers.
  static Words readRange(ClipHandle* clip, uint64_t first, uint64_t count, size_t channels,
                         const int32_t* levels = {}) {
    // The buffer has exactly the size that is asked for. The call lowers count when the sound ends
    // early, so the second resize drops the words that were not filled.
    Words words(count * channels);
    EXPECT_EQ(K7Z_AAK(clip, first, &count, words.data(), 4 * words.size(), levels), STATUS_OK);
    words.resize(count * channels);
    for (uint32_t& word : words) word = __builtin_bswap32(word);
    return words;
  }

  TempFolder folder_;
  ClipDescription description_{
      .pictures = {noisePicture(PictureCodec::Jpeg2000, 1)}, .frameCount = 6, .framesPerSegment = 2};
};

TEST_F(Tracks, AudioIsExactAcrossBlocksAndSegments) {
  description_.audio = ClipAudio{.channels = 3, .samplesPerBlock = 1100};
  const HostClip clip = open();
  ASSERT_EQ(K7Z_AAY(clip), 3u);
  ASSERT_EQ(K7Z_ABA(clip), 6 * 2002u);
  Words all;
  for (uint64_t position = 0; position < K7Z_ABA(clip); ++position)
    for (uint32_t channel = 0; channel < 3; ++channel) all.push_back(clipAudioWord(position, channel));

  // The range starts on the last sample of the first block of 1100 and is longer than a segment,
  // which at two frames holds 4004 samples.
  EXPECT_EQ(readRange(clip, 1099, 8000, 3), Words(&all[3 * 1099], &all[3 * 9099]));
  // Only 12 of the 100 samples exist after position 12000, since 6 * 2002 = 12012.
  EXPECT_EQ(readRange(clip, 12000, 100, 3), Words(all.begin() + 3 * 12000, all.end()));

  Words blocks;
  uint64_t capacity = 0;
  for (uint64_t block = 0; block < K7Z_AAZ(clip, &capacity); ++block) {
    Words words(capacity / 4);
    // Goes in as the room in the buffer and comes back as the bytes written, so a shorter block
    // adds no stale words.
    uint64_t size = capacity;
    ASSERT_EQ(K7Z_AAJ(clip, block, words.data(), &size, nullptr), STATUS_OK);
    for (const uint32_t word : std::span(words).first(size / 4)) blocks.push_back(__builtin_bswap32(word));
  }
  EXPECT_EQ(blocks, all);
}

TEST_F(Tracks, AudioReadsNeverPassTheHostsBuffer) {
  // 60 words are 240 bytes, which is exactly ten samples of six channels.
  Words buffer(60);
  uint64_t count = 10;
  EXPECT_EQ(K7Z_AAK(open(), 0, &count, buffer.data(), 240, nullptr), STATUS_NOT_SUPPORTED);

  description_.audio = ClipAudio{.channels = 6};
  const HostClip clip = open();
  const int32_t levels[4] = {};
  // At 24 bytes a sample, a count of 2^62 makes a product that wraps to 0 in 64 bits and would
  // seem to fit the buffer. Position 12012 is one past the last sample.
  const struct {
    uint64_t first, count, size;
    const int32_t* levels;
    ApiStatus status;
  } cases[] = {{0, 10, 240, nullptr, 0}, {0, 10, 239, nullptr, 1},    {0, uint64_t{1} << 62, 240, nullptr, 1},
               {0, 0, 240, nullptr, 3},  {12012, 1, 240, nullptr, 3}, {0, 10, 240, levels, 14}};
  // Each case is taken by value because the call writes through the pointer to count.
  for (auto read : cases)
    EXPECT_EQ(K7Z_AAK(clip, read.first, &read.count, buffer.data(), read.size, read.levels), read.status) << read.count;
  EXPECT_EQ(K7Z_AAK(clip, 0, nullptr, buffer.data(), 240, nullptr), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(K7Z_ADG(clip, 0, &count, buffer.data(), 240), STATUS_NOT_SUPPORTED);
  uint64_t size = 240;
  EXPECT_EQ(K7Z_AAJ(clip, 0, buffer.data(), &size, nullptr), STATUS_DECODE_FAILED);
  EXPECT_EQ(size, 0u);
  // The size is 0 after the failed read above, yet the status is about the block number.
  EXPECT_EQ(K7Z_AAJ(clip, 99, buffer.data(), &size, nullptr), STATUS_OUT_OF_RANGE);
}

TEST_F(Tracks, FloatAudioTakesLevels) {
  QrixMovie movie = qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), 200, 96);
  const MovieAudio audio{.channels = 2, .bits = 32, .flags = MovieAudio::kPackedFloat};
  movie.audio = audio;
  writeFileBytes(folder_ / "take.MOV", buildMovie(movie).bytes);
  const HostClip clip(folder_ / "take.MOV");

  Words floats(2 * 120);
  uint64_t count = 120;
  ASSERT_EQ(K7Z_ADG(clip, 90, &count, floats.data(), 4 * floats.size()), STATUS_OK);
  const int32_t levels[2] = {20, -51};
  // Without levels the read applies each channel's own level, which K7Z_ADI reports in decibels.
  const Words own = readRange(clip, 90, 120, 2);
  const Words levelled = readRange(clip, 90, 120, 2, levels);
  for (uint32_t index = 0; index < floats.size(); ++index) {
    const uint32_t stored = movieAudioWord(audio, 90 + index / 2, index % 2);
    // 20 dB is a factor of 10, so louder samples hit the clamp at 1. The expected factor for -51
    // is exactly 0: as plain decibels it would be about 0.0028, which the tolerance of 1e-6 tells
    // apart.
    const auto expected = [&](double factor) { return std::clamp(std::bit_cast<float>(stored) * factor, -1.0, 1.0); };
    EXPECT_EQ(__builtin_bswap32(floats[index]), stored);
    EXPECT_NEAR(static_cast<int32_t>(own[index]) / 0x1p31, expected(std::pow(10, K7Z_ADI(clip, index % 2) / 20.0)),
                1e-6);
    EXPECT_NEAR(static_cast<int32_t>(levelled[index]) / 0x1p31, expected(index % 2 ? 0 : 10), 1e-6);
  }
}

TEST_F(Tracks, MotionSamplesSpanItems) {
  // Six signed 16-bit values come first, then a 32-bit time of 256 + n. 0xFA24 is -1500 and reads
  // back as -1.5, while the fourth value is in hundredths. The long form puts a 64-bit time, 2^32
  // + n, in front of the values.
  const auto shortRecord = [](uint8_t n) { return Bytes{0xFA, 0x24, 0, 0, 0, 0, 0, n, 0, 0, 0, 0, 0, 0, 1, n}; };
  const auto longRecord = [](uint8_t n) {
    return Bytes{0, 0, 0, 1, 0, 0, 0, n, 0xFA, 0x24, 0, 0, 0, 0, 0, n, 0, 0, 0, 0};
  };
  for (const bool isLong : {false, true}) {
    ClipTrack track{.type = 1, .code = isLong ? "ZAV " : "ZAVI", .innerHeader = Bytes(isLong ? 32 : 0)};
    for (uint8_t n = 0; const int records : {2, 0, 3, 1}) {
      // An item without records gets three stray bytes, too few for a record. They must add
      // nothing to the count of six nor shift the samples that follow.
      Bytes& item = track.items.emplace_back(records == 0 ? 3 : 0);
      for (int i = 0; i < records; ++i)
        std::ranges::copy(isLong ? longRecord(n++) : shortRecord(n++), back_inserter(item));
    }
    description_.version = 0x601;  // The first to index the size of an inner header.
    description_.tracks = {track};
    const HostClip clip = open();
    ASSERT_EQ(K7Z_ACQ(clip), 6u);

    MotionSample samples[3];
    // The index of the first sample comes before the count, and a count of 0 means the rest:
    // samples 3, 4 and 5, which just fill the array.
    ASSERT_TRUE(K7Z_ACR(clip, samples, 3, 0));
    for (uint32_t n = 3; const MotionSample& sample : samples) {
      EXPECT_EQ(sample.time, (isLong ? uint64_t{1} << 32 : 256) + n);
      EXPECT_THAT(sample.values, ElementsAre(-1.5f, 0, 0, static_cast<float>(n++) / 100, 0, 0));
    }
    EXPECT_TRUE(K7Z_ACR(clip, samples, 1, 2));
    EXPECT_EQ(samples[1].time & 0xFF, 2u);
    // The first sum, 4 + 3, passes the six samples; the second, 2 + UINT64_MAX, wraps to 1; and an
    // index of 7 lies past the end even with a count of 0.
    EXPECT_FALSE(K7Z_ACR(clip, samples, 4, 3) || K7Z_ACR(clip, samples, 2, UINT64_MAX) || K7Z_ACR(clip, samples, 7, 0));

    // The count stays that of the last clip loaded, until another one loads.
    K7Z_AAF(clip);
    EXPECT_EQ(K7Z_ACQ(clip), 6u);
    EXPECT_EQ(K7Z_AAE(clip, (folder_ / "missing_001.K7Z").c_str()), CLIP_OPEN_FAILED);
    EXPECT_EQ(K7Z_ACQ(clip), 6u);
    // The remembered count does not mean that samples can still be read.
    EXPECT_FALSE(K7Z_ACR(clip, samples, 0, 1));
    const TempFolder other;
    description_.tracks = {};
    ASSERT_EQ(K7Z_AAE(clip, writeClip(description_, other.path()).c_str()), CLIP_LOADED);
    EXPECT_EQ(K7Z_ACQ(clip), 0u);
  }
}

TEST_F(Tracks, TagsAndExternalTextsComeBackAsWritten) {
  const auto marker = [](uint8_t frame, uint8_t kind) {
    return Bytes{0, 0, 0, 0, 0, 0, 0, frame, kind, 0, 0, 0, 0, 0, 0, 0};
  };
  // Six frames from number 100 end at 105, so the markers at 99 and 106 fall outside and the one
  // at 103 is of another kind. That leaves 102 and 105, reported as frames 2 and 5.
  description_.firstFrameNumber = 100;
  description_.tracks = {
      {.type = 5,
       .code = "ZAVT",
       .items = {marker(99, 1), marker(102, 1), marker(103, 2), marker(105, 1), marker(106, 1)}},
      {.type = 4, .code = "ET3D", .items = {bytesOf("21POS,1.5,ROT,2,0x32\r"), bytesOf("14ZOOM,7,0x00\r")}}};
  const HostClip clip = open();

  std::vector<uint64_t> tagged;
  FrameItemRecord item{.version = 1, .size = 32};
  for (uint64_t index = 0; K7Z_ABT(clip, index, &item); ++index) tagged.push_back(item.firstFrame);
  EXPECT_THAT(tagged, ElementsAre(2, 5));
  EXPECT_EQ(K7Z_ABS(clip), 2u);
  item.size = 24;
  EXPECT_FALSE(K7Z_ABT(clip, 0, &item));

  EXPECT_TRUE(K7Z_ACN(clip));
  ASSERT_EQ(K7Z_ACO(clip), 2u);
  // The two leading digits are the item's length, 21 characters including themselves and the
  // carriage return. They and the last field are cut from the text.
  EXPECT_STREQ(K7Z_ACP(clip, 0), "POS,1.5,ROT,2");
  EXPECT_STREQ(K7Z_ACP(clip, 1), "ZOOM,7");
  EXPECT_EQ(K7Z_ACP(clip, 2), nullptr);
  uint32_t type = 0;
  uint64_t size = 0;
  EXPECT_FALSE(K7Z_ACV(clip, &type) || K7Z_ACW(clip, &size));  // This host has no extended features.
}

}  // namespace
}  // namespace k7z::test
