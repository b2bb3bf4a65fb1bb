/*
 * Checks the calls that work on a single frame or clip header held in memory, without an open
 * clip. Most tests build an atom from a clip description and pass its bytes and length to the
 * library. Where the same description is also written to disk, the results must equal those of the
 * opened clip. The later tests use a frame laid out by hand, junk and cut atoms to pin down status
 * codes, and which outputs are still written on failure.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <map>

#include "support/clip/byte_writer.h"
#include "support/dct_encoder.h"
#include "support/host.h"
#include "support/host_clip.h"
#include "support/scenes.h"
#include "support/wavelet_encoder.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;

constexpr uint32_t kWidth = 256, kHeight = 128;

// Two frames, so that tests can take frame 1, whose place in the clip shows in its metadata.
ClipDescription chartClip(uint16_t version = 0, const FrameEncoder& encoder = jpeg2000Encoder()) {
  ClipDescription clip = clipOfScene(chartScene, kWidth, kHeight, encoder);
  clip.version = version;
  clip.frameCount = 2;
  return clip;
}

// A map sorts the keys, so two stores compare equal whatever order they list them in.
std::map<std::string, std::string> keysOf(const HostStore& store) {
  std::map<std::string, std::string> keys;
  for (uint64_t i = 0; i < K7Z_BAC(store); ++i) {
    TextSink key;
    K7Z_BAE(store, i, &key);
    keys[key.text] = store.text(key.text.c_str());
  }
  return keys;
}

ApiStatus decodeRaw(const Bytes& atom, Picture& picture, ClipProcessingRecord* settings = nullptr) {
  const FrameDecodeRequest request = picture.request(settings);
  return K7Z_SAB(atom.data(), atom.size(), &request);
}

ClipProcessingRecord settingsOf(const Bytes& atom) {
  ClipProcessingRecord record{.version = 5, .size = 400};
  EXPECT_EQ(K7Z_SAE(atom.data(), atom.size(), &record), STATUS_OK);
  return record;
}

TEST(RawFrame, GivesThePixelsKeysAndSettingsOfItsClip) {
  for (const ClipDescription& description :
       {chartClip(0x300), chartClip(), chartClip(0, waveletEncoder()), chartClip(0, dctEncoder())}) {
    SCOPED_TRACE(testing::Message() << description.version << " " << int(description.pictures[0].codec));
    const TempFolder folder;
    const HostClip clip(writeClip(description, folder.path()));
    const Bytes atom = frameAtom(description, 1);
    ClipProcessingRecord graded = settingsOf(atom);
    const ClipProcessingRecord asShot = clip.settings();
    // Compares the whole record, so a field that only one of the two calls fills in would show.
    EXPECT_EQ(std::memcmp(&graded, &asShot, sizeof asShot), 0);
    graded.kelvin = 4000;
    graded.contrast = 0.3f;
    graded.sharpness = 2;
    graded.gammaCurve = GAMMA_SRGB;

    for (const DecodeMode mode : {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_GOOD, DECODE_QUARTER_RES_GOOD}) {
      for (ClipProcessingRecord* settings : {static_cast<ClipProcessingRecord*>(nullptr), &graded}) {
        // Copying the picture gives both buffers the same bytes to begin with, so bytes that
        // neither decode writes cannot cause a difference.
        Picture expected(clip, mode, PIXEL_RGB16), actual = expected;
        const HostStore clipKeys, rawKeys;
        FrameDecodeRequest fromClip = expected.request(settings), fromMemory = actual.request(settings);
        fromClip.metadata = clipKeys;
        fromMemory.metadata = rawKeys;
        ASSERT_EQ(K7Z_AAI(clip, 1, &fromClip), STATUS_OK);
        ASSERT_EQ(K7Z_SAB(atom.data(), atom.size(), &fromMemory), STATUS_OK);
        EXPECT_TRUE(actual.bytes == expected.bytes) << nameOfCode(mode);
        EXPECT_EQ(keysOf(rawKeys), keysOf(clipKeys));
        // The :01 shows that the frame's own timecode was read rather than that of the clip's
        // start.
        EXPECT_EQ(rawKeys.text("frame_edge_timecode"), "01:00:00:01");
      }
    }
  }
}

TEST(RawFrame, TellsItsSizeFromVersion3On) {
  for (const uint16_t version : {0x205, 0x300, 0x400, 0x50B, 0x601}) {
    const Bytes atom = frameAtom(chartClip(version));
    uint32_t size[2] = {};
    // 513 bytes are enough to find the size, whatever the length of the whole atom, while 512 are
    // refused below. For version 0x205 the size stays 0 by 0, which is what multiplying by found
    // expects.
    const bool found = K7Z_SAF(atom.data(), 513, &size[0], &size[1]);
    EXPECT_EQ(found, version >= 0x300);
    EXPECT_THAT(size, ElementsAre(found * kWidth, found * kHeight)) << version;
    EXPECT_FALSE(K7Z_SAF(atom.data(), 512, &size[0], &size[1]));
  }
}

TEST(RawFrame, TakesOnlyPartOfTheHostsRecord) {
  ClipDescription description = chartClip();
  description.tags.floats(170, {0.5f, 1.2f, 1, 1, 0, 0, 0, 1, 1, 1}).f32(100, 2);  // A CDL that is switched on.
  const Bytes atom = frameAtom(description);
  using Record = ClipProcessingRecord;
  // Gives the bytes decoded with one change to the frame's own settings. It also checks that the
  // library leaves the host's record as it was.
  const auto pixels = [&](void (*change)(Record&)) {
    Record record = settingsOf(atom);
    // With this curve the peak brightness affects the picture, which the peakNits cases need: 100
    // counts and 99 is ignored.
    record.gammaCurve = GAMMA_HDR2084;
    change(record);
    const Record given = record;
    Picture picture(kWidth, kHeight, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16);
    EXPECT_EQ(decodeRaw(atom, picture, &record), STATUS_OK);
    EXPECT_EQ(std::memcmp(&record, &given, sizeof given), 0);
    return picture.bytes;
  };
  // The changes that count must alter the picture, and the others must leave it identical. With
  // cdlEnabled at 0 the record's saturation is ignored, yet the picture stays the same, so the
  // frame's own CDL still applies.
  const struct {
    bool counts;
    void (*change)(Record&);
  } cases[] = {
      {true, [](Record& r) { r.cdlSaturation = 2; }},
      {false, [](Record& r) { r.cdlSaturation = 2, r.cdlEnabled = 0; }},
      {true, [](Record& r) { r.peakNits = 100; }},
      {false, [](Record& r) { r.peakNits = 99; }},
      {true, [](Record& r) { r.kelvin = 1; }},
      {false, [](Record& r) { r.hdrModeFlag = r.toneMapFlag = 1; }},
      {false, [](Record& r) { r.flashingPixelAdjust = 12345; }},
  };
  const Bytes unchanged = pixels([](Record&) {});
  for (const auto& c : cases) EXPECT_EQ(pixels(c.change) != unchanged, c.counts) << "case " << &c - cases;
}

TEST(RawFrame, NeedsItsClipsPixelMapAtTheLargerSizes) {
  SensorMosaic mosaic = photograph(chartScene, kWidth, kHeight);
  // One bright site at column 40, row 20, the same one that the pixel map lists.
  mosaic.samples[20 * kWidth + 40] = 40000;
  ClipDescription description = clipOfMosaic(mosaic, jpeg2000Encoder());
  description.name = "M001_C001_0101PM";
  description.tags.u8(187, 1);  // Nothing else repairs the site.
  description.pixelMap = ClipPixelMap{{{40, 20}}};
  const Bytes atom = frameAtom(description);
  Picture quarter(kWidth, kHeight, DECODE_QUARTER_RES_GOOD, PIXEL_RGB_HALF);
  Picture full(kWidth, kHeight, DECODE_FULL_RES_PREMIUM, PIXEL_RGB_HALF);
  // These two decodes must come before the clip is opened. The quarter size does without the map,
  // while the full size is refused until the library has it.
  EXPECT_EQ(decodeRaw(atom, quarter), STATUS_OK);
  EXPECT_EQ(decodeRaw(atom, full), STATUS_NOT_LOADED);

  const TempFolder folder;
  // The clip is a temporary that is gone after this statement, so the decode below relies on the
  // library keeping the map beyond the life of the handle.
  EXPECT_EQ(K7Z_AAD(HostClip(writeClip(description, folder.path()))), CLIP_LOADED);
  ASSERT_EQ(decodeRaw(atom, full), STATUS_OK);
  EXPECT_LT(full.at(40, 20)[1], 1.5 * full.at(20, 20)[1]);
}

TEST(RawFrame, ReadsTheMetadataOfFramesAndClipHeaders) {
  ClipDescription description = chartClip();
  // In these bytes 4 is the length of "take" and 1 that of "7", which gives the pair expected in
  // the external store.
  description.tags.raw(159, {0, 1, 0, 1, 4, 't', 'a', 'k', 'e', 1, '7'}).u16(59, 1600);
  const Bytes frame = frameAtom(description, 1), header = headerAtom(description);
  const HostStore ofFrame, ofHeader, external;
  uint8_t changed = 9;
  ASSERT_EQ(K7Z_SAA(frame.data(), frame.size(), ofFrame, nullptr, &changed), STATUS_OK);
  // Without an external store a frame leaves the flag alone, so the 9 survives. With one it
  // becomes 1, and a clip header sets it to 0 even without a store.
  EXPECT_EQ(changed, 9);
  ASSERT_EQ(K7Z_SAA(frame.data(), frame.size(), ofFrame, external, &changed), STATUS_OK);
  EXPECT_EQ(changed, 1);
  EXPECT_THAT(keysOf(external), ElementsAre(testing::Pair("take", "7")));
  EXPECT_EQ(K7Z_SAA(header.data(), header.size(), ofHeader, nullptr, nullptr), STATUS_OK);
  EXPECT_EQ(K7Z_SAA(header.data(), header.size(), ofHeader, nullptr, &changed), STATUS_OK);
  EXPECT_EQ(changed, 0);
  EXPECT_THAT((std::array{K7Z_BAF(ofFrame, "iso"), K7Z_BAF(ofHeader, "iso")}), testing::Each(1600));

  description.tags.u8(67, 17);  // A sensor that needs a calibration of its own.
  for (const Bytes& refused : {frameAtom(description), headerAtom(description)})
    EXPECT_EQ(K7Z_SAA(refused.data(), refused.size(), ofFrame, nullptr, nullptr), STATUS_DECODE_FAILED);
}

TEST(RawFrame, BadBuffersAndRecordsHaveTheirStatuses) {
  const Bytes junk(600, 0xEE);
  const HostStore store;
  ClipProcessingRecord record{.version = 5, .size = 400};
  Picture picture(kWidth, kHeight, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16);
  FrameDecodeRequest request = picture.request();
  const auto statuses = [&](const void* atom, size_t length) {
    EXPECT_FALSE(K7Z_SAF(atom, length, nullptr, nullptr));
    return std::array{K7Z_SAA(atom, length, store, nullptr, nullptr), K7Z_SAB(atom, length, &request),
                      K7Z_SAE(atom, length, &record)};
  };
  // The null pointer is reported ahead of any length. For junk the length decides: up to 512 bytes
  // it is an invalid argument, and from 513 on the contents are looked at and fail to decode.
  EXPECT_THAT(statuses(nullptr, 600), testing::Each(STATUS_INVALID_PARAMETER));
  EXPECT_THAT(statuses(junk.data(), 0), testing::Each(STATUS_INVALID_ARGUMENT));
  EXPECT_THAT(statuses(junk.data(), 512), testing::Each(STATUS_INVALID_ARGUMENT));
  EXPECT_THAT(statuses(junk.data(), 513), testing::Each(STATUS_DECODE_FAILED));
  // With everything null, the missing store, request or record is reported rather than the missing
  // atom.
  EXPECT_THAT((std::array{K7Z_SAA(nullptr, 0, nullptr, nullptr, nullptr), K7Z_SAB(nullptr, 0, nullptr),
                          K7Z_SAE(nullptr, 0, nullptr)}),
              testing::Each(STATUS_BAD_RECORD_HEADER));

  const Bytes atom = frameAtom(chartClip());
  // One byte less than the picture needs is already too little.
  --request.outputBufferSize;
  EXPECT_EQ(K7Z_SAB(atom.data(), atom.size(), &request), STATUS_BAD_BUFFER);
}

// 4097 bytes, written by hand, with these header items.
Bytes frameWithItems(const Bytes& items, uint32_t sizeWord = 4097) {
  // The head is the size word at 0, fixed marks from 4 to 14, the timestamp 111 at 64 and the
  // frame number 222 at 72. The byte count of the items is at 94 and the items start at 96.
  clip::ByteWriter out;
  out.u32(sizeWord).text("ZVI\1").u8(6).u8(1).text("Z2").u16(0).u8(12).padTo(64).u64(111).u64(222).padTo(94);
  return out.u16(items.size()).bytes(items).padTo(4097).take();
}

TEST(RawFrame, TheHeadGivesTheSize) {
  const auto check = [](const Bytes& atom, size_t length) {
    uint32_t size = 1, padded = 1;
    const ApiStatus status = K7Z_SAH(atom.data(), length, &size, &padded);
    return std::array{status, size, padded};
  };
  // Padding rounds up to whole pages of 4096: 4097 becomes 8192, and 0x2001 becomes 0x3000.
  EXPECT_THAT(check(frameWithItems({}), 16), ElementsAre(0, 4097, 8192));
  EXPECT_THAT(check(frameWithItems({}, 4096), 16), ElementsAre(5, 4096, 4096));
  // The top bit of the size word is not part of the size. Status 5 comes with both values filled
  // in, unlike the failures below, which leave them at 1.
  EXPECT_THAT(check(frameWithItems({}, 0x80002001), 16), ElementsAre(5, 0x2001, 0x3000));
  EXPECT_THAT(check(frameWithItems({}), 15), ElementsAre(10, 1, 1));
  EXPECT_THAT(check(frameWithItems({}), 0), ElementsAre(4, 1, 1));
  // Each of these bytes belongs to the fixed marks, and changing any of them makes the head
  // unrecognised.
  for (const size_t byte : {4, 6, 8, 10, 11, 14}) {
    Bytes other = frameWithItems({});
    other[byte] += 1;
    EXPECT_THAT(check(other, 16), ElementsAre(14, 1, 1)) << byte;
  }
}

TEST(RawFrame, HeaderItemsAreWalkedByTheirSizes) {
  const auto read = [](const Bytes& atom) {
    uint64_t frameNumber = 1, timestamp = 1, item210 = 1;
    uint32_t item209 = 1;
    const ApiStatus status = K7Z_SAI(atom.data(), atom.size(), &frameNumber, &timestamp, &item210, &item209);
    return std::array<uint64_t, 5>{status, frameNumber, timestamp, item210, item209};
  };
  // Each item is a two-byte size that counts itself, a two-byte code and then its data, here 6 +
  // 12 + 4 + 5 = 27 bytes. The 0x08 before 210 does not hide the code. Item 209 occurs twice, and
  // the first data bytes add up, 2 + 8 = 10, while the 255 is ignored.
  const Bytes items = {0, 6, 0, 209, 2, 255, 0, 12, 0x08, 210, 0, 0, 0, 1, 0, 0, 0, 5, 0, 4, 0, 7, 0, 5, 0, 209, 8};
  EXPECT_THAT(read(frameWithItems(items)), ElementsAre(0, 222, 111, 0x100000005, 10));
  // A size word of one more than the bytes given stops the call before it writes any output, and
  // so does 4096.
  EXPECT_THAT(read(frameWithItems(items, 4098)), ElementsAre(10, 1, 1, 1, 1));
  EXPECT_THAT(read(frameWithItems(items, 4096)), ElementsAre(5, 1, 1, 1, 1));
  // The item claims 0xFF00 bytes, far beyond the end. By then the frame number and timestamp have
  // been written and the item values set to 0.
  EXPECT_THAT(read(frameWithItems({0xFF, 0, 0, 7})), ElementsAre(10, 222, 111, 0, 0));
  // No items at all, a size of 3 that cannot cover its own four-byte head, and an item 210 with
  // one byte of data instead of eight.
  for (const Bytes& malformed : {Bytes{}, Bytes{0, 3, 0, 7}, Bytes{0, 5, 0, 210, 1}})
    EXPECT_THAT(read(frameWithItems(malformed)), ElementsAre(6, 222, 111, 0, 0));
  Bytes overlong = frameWithItems(items);
  // Turns the count of 27 into 0x101B = 4123, more than the 4001 bytes that follow offset 96.
  overlong[94] = 0x10;
  EXPECT_EQ(read(overlong)[0], STATUS_DECODE_FAILED);
}

// Each cut is a block of its own on the heap, so that the address sanitiser sees any read beyond it.
TEST(RawFrame, EveryTruncationIsSafe) {
  const auto small = [](uint16_t version, const FrameEncoder& encoder) {
    ClipDescription clip = clipOfScene(chartScene, 64, 64, encoder);
    clip.version = version;
    return frameAtom(clip);
  };
  Picture picture(64, 64, DECODE_QUARTER_RES_GOOD, PIXEL_RGB16);
  for (const Bytes& whole :
       {small(0x300, jpeg2000Encoder()), small(0x400, jpeg2000Encoder()), small(0, jpeg2000Encoder()),
        small(0, waveletEncoder()), small(0, dctEncoder()), headerAtom(chartClip())}) {
    for (size_t length = 1; length < whole.size(); ++length) {
      const Bytes cut(whole.begin(), whole.begin() + length);
      const HostStore store;
      ClipProcessingRecord record{.version = 5, .size = 400};
      // The statuses of these calls are not checked, since they vary with the length of the cut;
      // what matters is that they stay within it.
      K7Z_SAA(cut.data(), length, store, nullptr, nullptr);
      K7Z_SAE(cut.data(), length, &record);
      K7Z_SAF(cut.data(), length, nullptr, nullptr);
      K7Z_SAH(cut.data(), length, nullptr, nullptr);
      // The size word still tells the full length, so no cut can pass.
      ASSERT_NE(K7Z_SAI(cut.data(), length, nullptr, nullptr, nullptr, nullptr), STATUS_OK);
      // A code-stream may end early, and then gives a coarser picture.
      ASSERT_THAT(decodeRaw(cut, picture), testing::AnyOf(STATUS_OK, STATUS_INVALID_ARGUMENT, STATUS_DECODE_FAILED));
    }
  }
}

}  // namespace
}  // namespace k7z::test
