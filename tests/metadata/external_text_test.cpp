/*
 * Checks the external text block in both directions. Records are read as a decimal length, name
 * and value text, and a hex checksum, then either extracted as bare text or rewritten in place
 * with new lengths and checksums. Both functions work on bytes, so the cases can hold NULs and
 * cut-off records.
 */
#include "metadata/external_text.h"

#include <gtest/gtest.h>

#include "support/test_data.h"

namespace k7z::test {
namespace {

using namespace std::string_literals;

TEST(ExternalText, WellFormedRecordsAreExtracted) {
  // The stated length is not compared with the real one, but a one-digit length drops the record
  // here, as do a name with a digit or hyphen, an empty value, or a checksum of one digit.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"42POS,1.5,ROT,2,0x00\r", {"POS,1.5,ROT,2"}},
      {"12A,1,0x0F", {"A,1"}},
      {"12A,1,0x0f\r\n\0\x80"
       "100Bc,-1:2;x,0xAB\r"s,
       {"A,1", "Bc,-1:2;x"}},
      {"7POS,1,0x00\r12A,1,0x00\r", {"A,1"}},
      {"20P-S,1,0x00\r20PO5,1,0x00\r20A,,0x00\r20A,1 ,0x00\r", {}},
      {"20A,1,B,22", {}},
      {"20A,1,0x0", {}},
      {"", {}},
  };
  for (const auto& [block, texts] : cases) EXPECT_EQ(compactExternalTextRecords(bytesOf(block)), texts) << block;
}

std::string refreshed(const std::string& block, size_t room = 10) {
  // The rewrite can lengthen a record, so the buffer gets spare room and is then cut to the
  // returned size.
  Bytes buffer = bytesOf(block);
  buffer.resize(block.size() + room);
  buffer.resize(refreshExternalTextChecksums(buffer, block.size()));
  return {buffer.begin(), buffer.end()};
}

TEST(ExternalText, LengthsAndChecksumsAreRecomputed) {
  // The length counts its own digits and the carriage return: 2 + 14 + 4 + 1 = 21. The checksum is
  // the XOR of the bytes before the last comma, so 17AB,1,CD,2 gives 0x2D.
  EXPECT_EQ(refreshed("7POS,1.5,ROT,2,0x00\r21AB,1,CD,2,0x00\r"), "21POS,1.5,ROT,2,0x32\r17AB,1,CD,2,0x2D\r");
  EXPECT_EQ(refreshed("100POS,1.5,ROT,2,0x00\0"
                      "fragment"s),
            "21POS,1.5,ROT,2,0x32\r");
  EXPECT_EQ(refreshed("42POS,1.5,ROT,2,0x5\r42AB,1,CD,2,0x"), "21POS,1.5,ROT,2,0x32\r17AB,1,CD,2,0x2D\r");
  EXPECT_EQ(refreshed("12A,1,0x0F"), "");
  // A record as short as A,1 ends the output, and the good record after it goes too.
  EXPECT_EQ(refreshed("1A,1,0x0F\r21AB,1,CD,2,0x00\r"), "");
}

TEST(ExternalText, AMalformedOrOutgrownBlockIsLeftAlone) {
  // One bad record leaves the good one before it unrefreshed as well. The 88 digits bring the last
  // case to 100 bytes, more than a two-digit length can state.
  const std::string good = "42POS,1.5,ROT,2,0x00\r";
  for (const std::string& bad : {"42POS,1.5,ROT,2\r"s, "POS,1.5,ROT,2,0x00\r"s, "42POSITION0x00\r"s,
                                 "42POS,1.5,0x123\r"s, "42POS," + std::string(88, '1') + ",0x00\r"})
    EXPECT_EQ(refreshed(good + bad), good + bad);
  // The new length needs a second digit, so 20 bytes would become 21 and there is no room.
  EXPECT_EQ(refreshed("7POS,1.5,ROT,2,0x00\r", 0), "7POS,1.5,ROT,2,0x00\r");
}

}  // namespace
}  // namespace k7z::test
