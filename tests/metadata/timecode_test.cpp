/*
 * Checks how a start text, a frame rate and a strict setting become a running timecode. The first
 * four tests parse a text into a fresh Timecode and then ask for a mode, a text or parts, so parse
 * has to come first: later answers count from the start it stored. The last test packs four
 * numbers and a flag into a ClipMarker without a Timecode.
 */
#include "metadata/timecode.h"

#include <gtest/gtest.h>

#include "metadata/clip_info.h"

namespace k7z {
namespace {

TEST(Timecode, CountsFromItsStart) {
  struct Case {
    const char* start;
    uint64_t rate;
    bool strict;
    uint64_t frame;
    const char* expected;
  };
  // With ';' at rate 30, ten minutes hold 10 * 1800 - 9 * 2 = 17982 frames, since nine of the ten
  // minutes skip numbers 00 and 01. At rate 50 two frames share a number, '.' marking the first
  // and ':' the second. A start of 30.49 means 49 pairs, or 98 frames; 48 more make 146, which is
  // two seconds and 46 frames, hence 32.23.
  const Case cases[] = {
      {"01:00:00:00", 24, false, 24, "01:00:01:00"},    {"01:00:00:00", 24, false, 24 * 3600 * 23, "00:00:00:00"},
      {"09:59:59:24", 25, true, 1, "10:00:00:00"},      {"01:00:00;00", 30, false, 1800, "01:01:00;02"},
      {"01:00:00;00", 30, false, 17982, "01:10:00;00"}, {"01;00;00;00", 30, true, 1800, "01:01:00:00"},
      {"10:20:30.05", 50, false, 0, "10.20.30.05"},     {"10:20:30.05", 50, false, 1, "10:20:30:05"},
      {"10:20:30:05", 50, false, 1, "10.20.30.06"},     {"10:20:30:05", 50, true, 0, "10.20.30.05"},
      {"10:20:30.49", 50, false, 48, "10.20.32.23"},    {"00:00:59,29", 60, false, 2, "00.01.00,02"},
      {"00:00:59;29", 60, false, 2, "00:01:00;02"},     {"01!00:00:000", 120, false, 119, "01!00:00:119"},
      {"01!00:00:98", 99, false, 1, "01!00:01:00"},
  };
  for (const Case& c : cases) {
    Timecode timecode;
    EXPECT_TRUE(timecode.parse(c.start, c.rate, c.strict)) << c.start;
    EXPECT_EQ(timecode.textAt(c.frame), c.expected) << c.start;
    // Only textAt writes the '!' form; format must not let it through at any rate.
    EXPECT_EQ(timecode.format(c.frame).find('!'), std::string::npos);
  }
}

TEST(Timecode, ARejectedTextStartsAtOneHour) {
  struct Case {
    const char* text;
    uint64_t rate;
    bool strict;
    TimecodeMode mode;
    const char* start;
  };
  // A refused text still leaves a usable Timecode at one hour. Its mode can still follow the rate
  // and the form of the text, as the rows at 120 show.
  const Case cases[] = {
      {"02:00:00;00", 25, false, TIMECODE_MODE_FRAMES, "01:00:00:00"},
      {"02:00:00;00", 30, true, TIMECODE_MODE_FRAMES, "01:00:00:00"},
      {"02:00:00:24", 24, false, TIMECODE_MODE_FRAMES, "01:00:00:00"},
      {"24:00:00;00", 30, false, TIMECODE_MODE_FRAMES, "01:00:00:00"},
      {"02:60:00.00", 120, false, TIMECODE_MODE_PAIRS_DOT, "01.00.00.00"},
      {"02:00:00:00", 59, false, TIMECODE_MODE_PAIRS_COLON, "01.00.00.00"},
      {"02:00:00:000", 120, false, TIMECODE_MODE_HIGH_RATE, "01!00:00:000"},
      {"02:00:00:00", 23, false, TIMECODE_MODE_FRAMES, "01:00:00:00"},
      {"02!00:00:000", 1001, false, TIMECODE_MODE_FRAMES, "01:00:00:00"},
      {"", 24, false, TIMECODE_MODE_FRAMES, "01:00:00:00"},
  };
  for (const Case& c : cases) {
    Timecode timecode;
    EXPECT_FALSE(timecode.parse(c.text, c.rate, c.strict)) << c.text;
    EXPECT_EQ(timecode.mode(), c.mode) << c.text;
    EXPECT_EQ(timecode.textAt(0), c.start) << c.text;
  }
}

// Against a counter that ticks and skips as a timecode generator does.
TEST(Timecode, DropFrameNeverShowsADroppedNumber) {
  for (const auto& [start, rate] :
       {std::pair{"00:08:00;02", 30u}, {"00:08:00,02", 60u}, {"00!08:00;016", 240u}, {"00!08:00;066", 990u}}) {
    Timecode timecode;
    ASSERT_TRUE(timecode.parse(start, rate, false));
    // A ',' start moves two frames per number, so rate 60 has 30 numbers and drops 2, while 240
    // and 990 drop 16 and 66. Minutes 8 to 21 pass 10 and 20, which drop nothing.
    const uint32_t step = start[8] == ',' ? 2 : 1, numbers = rate / step, dropped = numbers / 15;
    uint32_t minutes = 8, seconds = 0, frames = dropped;
    for (uint64_t frame = 0; minutes < 22; frame += step) {
      const TimecodeParts parts = timecode.partsAt(frame);
      ASSERT_EQ(std::tie(parts.minutes, parts.seconds, parts.frames), std::tie(minutes, seconds, frames)) << rate;
      if (++frames < numbers) continue;
      frames = 0;
      if (++seconds < 60) continue;
      seconds = 0;
      if (++minutes % 10 != 0) frames = dropped;
    }
  }
}

TEST(Timecode, ARejectedRateChangesNothing) {
  Timecode timecode;
  ASSERT_TRUE(timecode.parse("05:00:00:29", 30, false));
  for (const uint64_t rate : {23, 25, 59}) EXPECT_FALSE(timecode.setFrameRate(rate));
  EXPECT_EQ(timecode.textAt(1), "05:00:01:00");
  EXPECT_TRUE(timecode.setFrameRate(60));
  // The ':' start now means the second frame of pair 29, so a single frame completes the second.
  EXPECT_EQ(timecode.textAt(0), "05:00:00:29");
  EXPECT_EQ(timecode.textAt(1), "05.00.01.00");
}

TEST(Timecode, PacksIntoAMarker) {
  ClipMarker marker;
  // The numbers sit at bits 18, 12, 6 and 0: 0x40000 + 0x2000 + 0xC0 + 4 = 0x0420C4. The top bit
  // is set when the flag is false.
  packTimecodeBits(marker, 1, 2, 3, 4, true);
  EXPECT_EQ(marker.timecode, (std::array<uint8_t, 3>{0x04, 0x20, 0xC4}));
  packTimecodeBits(marker, 1, 2, 3, 4, false);
  EXPECT_EQ(marker.timecode, (std::array<uint8_t, 3>{0x84, 0x20, 0xC4}));
}

}  // namespace
}  // namespace k7z
