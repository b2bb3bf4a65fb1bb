/*
 * Checks how segment file names and clip names are taken apart and put together. The segment cases
 * send a table of paths through one name object each and compare its validity, number, limit and
 * the name it gives for segment 3. The clip cases parse fixed text, then build names and parse
 * what was built. The build test resets the global clipNameSeed, so its expected letters and end
 * value depend on which build calls follow the reset.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container/clip_name.h"
#include "container/segment_name.h"

namespace k7z {
namespace {

using testing::MatchesRegex;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(SegmentName, FindsTheNumberAndReplacesIt) {
  struct Case {
    const char* path;
    int32_t number, maxNumber;
    // Null marks a path without a usable segment number; its number and limit are then both -1.
    const char* third;
  };
  // The limit follows the digit count: "segment42" has two digits, so it ends at 99 and 3 is
  // padded to "03". Nine digits are accepted, ten are not.
  const Case cases[] = {
      {"/a.b/A001_C002_0101AB_017.K7Z", 17, 999, "/a.b/A001_C002_0101AB_003.K7Z"},
      {"segment42", 42, 99, "segment03"},
      {"a.7", 7, 9, "a.3"},
      {"123456789.x", 123456789, 999999999, "000000003.x"},
      {"1234567890.x", -1, -1, nullptr},
      {"take.5", -1, -1, nullptr},
      {"", -1, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const SegmentName name(c.path);
    EXPECT_EQ(name.isValid(), c.third != nullptr);
    EXPECT_EQ(name.firstNumber(), c.number);
    EXPECT_EQ(name.maxNumber(), c.maxNumber);
    EXPECT_EQ(name.format(3), c.third ? std::optional<std::string>(c.third) : std::nullopt);
    // A refused path has the limit -1, so this asks for segment 0, which must fail too.
    EXPECT_FALSE(name.format(int64_t{c.maxNumber} + 1));
    EXPECT_FALSE(name.format(-1));
  }
}

TEST(ClipName, ParsesOnlyValidNames) {
  const ClipName name = ClipName::parse("B012_Z034_1231X9_001.K7Z");
  EXPECT_EQ(name.text(), "B012_Z034_1231X9");
  EXPECT_EQ(
      name.cameraLetter() + name.reelText() + name.positionLetter() + name.clipNumberText() + name.dateSuffixText(),
      "B012Z0341231X9");

  // Each text breaks one rule: reel 000, clip 000, small camera letter, wrong separator, month 13,
  // month 00, day 00, day 32, small suffix letter, suffix one character short.
  for (const char* text :
       {"A000_C001_0101AB", "A001_C000_0101AB", "a001_C001_0101AB", "A001-C001_0101AB", "A001_C001_1301AB",
        "A001_C001_0001AB", "A001_C001_0100AB", "A001_C001_0132AB", "A001_C001_0101Ab", "A001_C001_0101A"})
    EXPECT_THAT([&] { ClipName::parse(text); }, ThrowsMessage<std::invalid_argument>(StrEq("filename is invalid")))
        << text;
}

TEST(ClipName, BuildsNamesWithTodaysDate) {
  // A suffix that is too long is cut to two characters. The date is matched by shape, so the
  // result does not depend on the day.
  EXPECT_THAT(ClipName::build('A', 1, 999, 'D', "XYZ").text(), MatchesRegex("A001_D999_[01][0-9][0-3][0-9]XY"));
  clipNameSeed = 0;
  // A suffix of one character is not kept: both come from the seed. A001_C001_MMDD takes 14
  // characters, so the suffix starts at index 14.
  EXPECT_EQ(ClipName::parse(ClipName::build('A', 1, 1, 'C', "X").text()).text().substr(14), "2F");
  EXPECT_EQ(clipNameSeed, 505908858u);

  const auto refused = [](const char* message) { return ThrowsMessage<std::invalid_argument>(StrEq(message)); };
  // The order of the checks shows here: this call is wrong in every argument and reports the
  // camera, the next reports the position before the reel, and the third the reel before the clip.
  EXPECT_THAT([] { ClipName::build('a', 0, 0, '1'); }, refused("cameraId is out of range"));
  EXPECT_THAT([] { ClipName::build('A', 0, 0, '1'); }, refused("position is out of range"));
  EXPECT_THAT([] { ClipName::build('A', 1000, 0, 'C'); }, refused("reelId is out of range"));
  EXPECT_THAT([] { ClipName::build('A', 999, 0, 'C'); }, refused("clipId is out of range"));
}

}  // namespace
}  // namespace k7z
