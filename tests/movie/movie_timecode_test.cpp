/*
 * Checks the arithmetic that turns a frame number into drop-frame counting, and the start texts
 * that movieStartTimes makes from a header and an optional timecode frame number. The first test
 * compares dropFrameCount with a counter that steps frame by frame. The second runs a table of
 * headers under both settings of a feature flag.
 */
#include "movie/qrix/movie_timecode.h"

#include <gtest/gtest.h>

#include "movie/qrix/mov_clip_header.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

TEST(MovieTimecode, DropFrameCountsLeaveOutTwoNumbersAMinute) {
  for (const uint32_t rate : {1, 24, 30, 60, 255}) {
    uint64_t shown = 0;
    for (uint32_t frame = 0; frame < 25 * 60 * rate; ++frame, ++shown) {
      // The counter skips two numbers at the start of a minute, except at every tenth. At rate 30,
      // frame 1800 shows as 1802, and after nine such skips frame 17982 shows as 18000.
      if (shown % (60 * rate) == 0 && shown % (600 * rate) != 0) shown += 2;
      ASSERT_EQ(dropFrameCount(frame, rate), shown) << frame << " at " << rate;
    }
  }
}

TEST(MovieTimecode, StartTextsFollowTheHostsConvention) {
  struct Case {
    bool extended;
    uint32_t rate;  // times 1000/1001
    uint8_t counted;
    bool dropFrame;
    // Empty stands for a movie that gives no timecode frame number.
    std::optional<uint32_t> frameNumber;
    const char* recorded;
    const char* expected;  // edge, absolute, date, time, preference
  };
  const char* morning = "2023:07:14 09:05:03";
  // At rate 60 with 30 counted, number 29 becomes frame 58. At 120, the extended form shows two
  // frames under one number and marks the odd one with a point: 37 gives .18 and 38 gives :19. The
  // other form keeps 037. A count of 100 hours or more is not used, and the edge timecode falls
  // back to 01:00:00:00.
  const Case cases[] = {
      {true, 24, 24, false, 3723 * 24 + 12, morning, "01:02:03:12 09:05:03:12 20230714 090503 0"},
      {false, 24, 24, false, 12, morning, "00!00:00:12 09!05:03:12 20230714 090503 0"},
      {false, 30, 30, true, 17982, "", "00!10:00;00 01!00:00;00   0"},
      {false, 30, 30, true, 1800, morning, "00!01:00;02 09!05:03;02 20230714 090503 0"},
      {true, 30, 30, true, 1800, morning, "00:01:00:02 09:05:03:02 20230714 090503 0"},
      {true, 60, 30, false, 29, "", "00:00:00:58 01:00:00:00   0"},
      {false, 120, 120, false, 37, morning, "00!00:00:037 09!05:03:037 20230714 090503 0"},
      {true, 120, 120, false, 37, morning, "00:00:00.18 09:05:03.18 20230714 090503 0"},
      {true, 120, 120, false, 38, "", "00:00:00:19 01:00:00:19   0"},
      // Without a usable timecode track the time of day is preferred.
      {true, 24, 24, false, std::nullopt, morning, "01:00:00:00 09:05:03:00 20230714 090503 1"},
      {true, 24, 0, false, 12, morning, "01:00:00:00 09:05:03:00 20230714 090503 1"},
      {false, 24, 24, true, 0xFFFFFFFF, morning, "01!00:00;00 09!05:03;00 20230714 090503 1"},
      {true, 24, 24, false, 100 * 3600 * 24 + 5, "", "01:00:00:00 01:00:00:00   0"},
      // The date and the time stand or fall apart, but both must be there.
      {true, 24, 24, false, 0, "2023:13:14  9:5:3", "00:00:00:00 09:05:03:00  090503 0"},
      {true, 24, 24, false, 0, "2023:07:14 24:05:03", "00:00:00:00 01:00:00:00 20230714  0"},
      {true, 24, 24, false, 0, "2023:07:14 09:05", "00:00:00:00 01:00:00:00   0"},
      {true, 24, 24, false, 0, "2023-07-14 09:05:03", "00:00:00:00 01:00:00:00   0"},
  };
  for (const Case& c : cases) {
    setFeatureFlag(FLAG_EXTENDED_FEATURES, c.extended);
    MovClipHeader header;
    header.videoTimescale = c.rate * 1000;
    // Rate 30 becomes 30000/1001, in step with the timescale of 30000 and the frame duration of
    // 1001.
    header.frameRate = {c.rate * 1000, 1001};
    header.timecode = {.flags = c.dropFrame, .frameDuration = 1001, .numberOfFrames = c.counted};
    header.recordedDateTime = c.recorded;
    const MovieStartTimes times = movieStartTimes(header, c.frameNumber);
    // Joined by single spaces, so an empty date or time shows in the expected text as spaces in a
    // row.
    EXPECT_EQ(times.edgeTimecode + ' ' + times.absoluteTimecode + ' ' + times.localDate + ' ' + times.localTime + ' ' +
                  (times.preferAbsolute ? '1' : '0'),
              c.expected);
  }
  // The flag outlives the test, so it is switched off again. The loop uses EXPECT, which does not
  // return, so this line is reached after a mismatch too.
  setFeatureFlag(FLAG_EXTENDED_FEATURES, 0);
}

}  // namespace
}  // namespace k7z
