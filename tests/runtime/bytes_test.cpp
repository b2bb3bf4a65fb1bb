/*
 * Pins down the byte-level helpers with fixed inputs and known answers: a bounds-checked
 * big-endian buffer, float conversion, checksums and digests, Base64, feature flags and the
 * cursors that walk size-prefixed records. The cursor tests lay records into byte arrays, most of
 * them zeroed and given heads by putHead, then step with next() and inspect the record it stopped
 * at. Feature flags keep their value between calls, so the order of those checks matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "runtime/atom_cursor.h"
#include "runtime/base64.h"
#include "runtime/byte_buffer.h"
#include "runtime/crc32.h"
#include "runtime/feature_flags.h"
#include "runtime/md5.h"
#include "runtime/numbers.h"
#include "runtime/sha256.h"
#include "support/test_data.h"

namespace k7z::test {
namespace {

TEST(ByteBuffer, ReadsBigEndianAndStopsAtItsEnd) {
  const Bytes bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  ByteBuffer in = ByteBuffer::wrap(bytes);
  EXPECT_EQ(in.readUInt32(), 0x12345678u);
  // Two bytes remain, so a four-byte read throws, and it must consume nothing: the two-byte read
  // below still finds 0x9ABC.
  EXPECT_THROW(in.readUInt32(), BufferUnderrun);
  // Added to the position 4, the largest size_t wraps round to 3, so a bounds check by plain
  // addition would let this pass.
  EXPECT_THROW(in.skip(std::numeric_limits<size_t>::max()), BufferUnderrun);
  EXPECT_EQ(in.readUInt16(), 0x9ABC);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_THROW(ByteBuffer::wrap(nullptr, 100).readUInt8(), BufferUnderrun);
}

TEST(ByteBuffer, FlushesTinyFloatsAndCutsTexts) {
  ByteBuffer floats(12);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(floats.bytes().data()) % 4096, 0u);
  for (const float value : {-5e-6f, 1e-5f, 5e-6f}) floats.writeFloat(value);
  EXPECT_THROW(floats.writeFloat(0), BufferUnderrun);
  floats.seek(0);
  EXPECT_EQ(floats.readFloat(true), 0.0f);
  EXPECT_EQ(floats.readFloat(true), 1e-5f);
  EXPECT_EQ(floats.readFloat(false), 5e-6f);

  // The argument leaves room for a terminator, so 3 yields two characters. Text also ends at the
  // buffer's end or at a zero byte.
  EXPECT_EQ(ByteBuffer::wrap("abc", 3).readString(16), "abc");
  EXPECT_EQ(ByteBuffer::wrap("abc", 3).readString(3), "ab");
  EXPECT_EQ(ByteBuffer::wrap("a\0c", 3).readString(16), "a");
}

TEST(Numbers, ConversionIsDefinedForEveryFloat) {
  EXPECT_EQ(truncateTo<int32_t>(std::numeric_limits<float>::quiet_NaN()), 0);
  // The float is 2^31, one above the largest int32_t; a plain cast would be undefined, so the
  // result is held at the limit.
  EXPECT_EQ(truncateTo<int32_t>(2147483648.0f), 2147483647);
  EXPECT_EQ(truncateTo<int16_t>(-std::numeric_limits<double>::infinity()), -32768);
  EXPECT_EQ(truncateTo<uint16_t>(-0.9f), 0);
  EXPECT_EQ(truncateTo<int>(-2.9f), -2);
  EXPECT_EQ(roundTo<int>(-2.5f), -3);
}

TEST(Checksums, MatchThePublishedValues) {
  // This is the complement of the usual CRC-32 check value 0xCBF43926: the final inversion is not
  // applied.
  EXPECT_EQ(crc32(bytesOf("123456789")), 0x340BC6D9u);
  EXPECT_EQ(Crc32().update(bytesOf("1")).update(bytesOf("234")).update(bytesOf("56789")).value(), 0x340BC6D9u);

  const std::pair<std::string_view, std::string_view> digests[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, expected] : digests) {
    std::string hex;
    for (const uint8_t byte : Md5().update(bytesOf(text)).finish())
      hex += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
    EXPECT_EQ(hex, expected);
  }
}

// The examples of FIPS 180-2, given whole and in pieces that cross the 64-byte blocks.
TEST(Checksums, Sha256MatchesThePublishedValues) {
  const auto hexOf = [](const Sha256::Digest& digest) {
    std::string hex;
    for (const uint8_t byte : digest) hex += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
    return hex;
  };
  const std::string million(1000000, 'a');
  const std::pair<std::string_view, std::string_view> digests[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}};
  for (const auto& [text, expected] : digests) {
    EXPECT_EQ(hexOf(Sha256().update(bytesOf(text)).finish()), expected);
    Sha256 pieces;
    for (size_t at = 0; at < text.size(); at += 37) pieces.update(bytesOf(text.substr(at, 37)));
    EXPECT_EQ(hexOf(pieces.finish()), expected) << text.size();
  }
}

TEST(Base64, MatchesRfc4648) {
  // One left-over byte gives two padding signs and two give one. The last case has the bit groups
  // 62, 63 and 60, which reach both + and /.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}};
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(base64Encode(text), encoded);
    EXPECT_EQ(base64Decode(encoded), text);
  }
  // Decoding ends at the space; the lone Y before it carries only six bits, too few for a byte.
  EXPECT_EQ(base64Decode("Zm9vY mFy"), "foo");
}

TEST(FeatureFlags, RefuseValuesOutsideTheirBounds) {
  EXPECT_EQ(getFeatureFlag(FLAG_PRUNE_FRAME_METADATA), 1);
  EXPECT_FALSE(setFeatureFlag(FLAG_MAX_CODEC_PROFILE, 256));
  EXPECT_TRUE(setFeatureFlag(FLAG_MAX_CODEC_PROFILE, 255));
  EXPECT_EQ(getFeatureFlag(FLAG_MAX_CODEC_PROFILE), 255);
  EXPECT_TRUE(setFeatureFlag(FLAG_MAX_CODEC_PROFILE, -1));
  EXPECT_FALSE(setFeatureFlag(10, 0));
  EXPECT_EQ(getFeatureFlag(0), -1);
}

void putHead(Bytes& bytes, size_t position, uint32_t sizeWord, uint32_t type) {
  writeBigEndian32(&bytes[position], sizeWord);
  writeBigEndian32(&bytes[position + 4], type);
}

TEST(AtomCursor, ReadsEveryFormOfSizeWord) {
  // The top bit is the flag. For ZAVV and ZAV1 the 0x01 byte is left out of the size, so
  // 0x01000144 gives 0x144 = 324; for ZPAD the same word is a size beyond the data and is cut to
  // 1000. Sizes 0 and 4, smaller than the head, also run to the end.
  const struct {
    uint32_t sizeWord, type;
    uint64_t size;
    bool flagged;
  } cases[] = {
      {528, fourCC("ZPAD"), 528, false},         {0x01000210, fourCC("ZAVV"), 528, false},
      {0x80000210, fourCC("ZVI\1"), 528, true},  {0x01000144, fourCC("ZAV1"), 324, false},
      {0, fourCC("ZPAD"), 1000, false},          {4, fourCC("ZPAD"), 1000, false},
      {0x01000144, fourCC("ZPAD"), 1000, false},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.sizeWord);
    Bytes bytes(1000);
    putHead(bytes, 0, expected.sizeWord, expected.type);
    K7ZAtomCursor cursor{AtomSource(bytes)};
    ASSERT_TRUE(cursor.next());
    EXPECT_EQ(cursor.readPayload()->length(), expected.size - 8);
    EXPECT_EQ(cursor.isFlagged(), expected.flagged);
    EXPECT_EQ(cursor.nextPosition(), expected.size);
    EXPECT_EQ(cursor.next(), expected.size < 1000);
  }
}

TEST(AtomCursor, LooksAheadInAFileWithoutLosingItsPlace) {
  Bytes bytes(10000);
  putHead(bytes, 0, 100, fourCC("ZAV2"));
  putHead(bytes, 4096, 12, fourCC("ZVI\2"));
  putHead(bytes, 5904, 80, fourCC("ZAOF"));
  bytes[4107] = 7;
  const TempFolder folder;
  writeFileBytes(folder / "atoms", bytes);
  BinaryFile file;
  ASSERT_TRUE(file.openForReading(folder / "atoms"));

  K7ZAtomCursor cursor{AtomSource(file)};
  ASSERT_TRUE(cursor.next());
  // The argument counts back from the end to just after the head: 10000 - 4088 = 5912 = 5904 + 8.
  // The result is where that atom ends, 5904 + 80.
  EXPECT_EQ(cursor.readAtomFromEnd(4088), 5984u);
  EXPECT_TRUE(cursor.isAtom({fourCC("ZAOF"), 72}));
  EXPECT_EQ(cursor.readAtomFromEnd(9993), 0u);
  // The argument is a power of two: from the first atom's end at 100 the cursor moves to 4096,
  // unaffected by the look ahead.
  cursor.alignTo(12);
  ASSERT_TRUE(cursor.next());
  EXPECT_TRUE(cursor.isAtomFamily({fourCC("ZVI "), 4}));
  EXPECT_FALSE(cursor.isAtomFamily({fourCC("ZVI "), 5}));
  EXPECT_EQ(cursor.readPayload()->readUInt32(), 7u);
  EXPECT_FALSE(cursor.source().bytesAt(9008, 993));
}

TEST(AtomCursor, TagsAndIsoBoxesHaveTheirOwnShortSizes) {
  // Each head is a two-byte size that includes the head, then a two-byte tag. Size 4 leaves no
  // payload; size 2 is below the head, so that tag takes the three bytes left.
  const Bytes tags = {0, 4, 0, 9, 0, 2, 0, 5, 1, 2, 3};
  TagCursor tag{AtomSource(tags)};
  ASSERT_TRUE(tag.next());
  EXPECT_EQ(tag.currentTag(), 9);
  EXPECT_FALSE(tag.readPayload());
  ASSERT_TRUE(tag.next());
  EXPECT_EQ(tag.payloadSize(), 3u);
  EXPECT_FALSE(tag.next());

  Bytes boxes(40);
  // A size word of 1 puts the real size in the eight bytes after the type, here ending at byte 15.
  // The head is then 16 bytes, so the second box's size of 12 cannot hold it and next() refuses.
  putHead(boxes, 0, 1, fourCC("mdat"));
  boxes[15] = 20;
  putHead(boxes, 20, 1, fourCC("moov"));
  boxes[35] = 12;
  IsoBoxCursor box{AtomSource(boxes)};
  ASSERT_TRUE(box.next());
  EXPECT_EQ(box.statedSize(), 20u);
  EXPECT_FALSE(box.next());
}

}  // namespace
}  // namespace k7z::test
