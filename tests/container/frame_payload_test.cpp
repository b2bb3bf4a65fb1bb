// Frames in memory: the compact header's rules, the codec input of each codec, and the checksums.
#include <openjpeg.h>

#include "clip_fixture.h"
#include "container/frame/frame_visitor.h"
#include "decoded_planes.h"
#include "support/dct_encoder.h"
#include "support/openjpeg_peer.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;
using enum PictureCodec;
using enum PayloadResult;

struct Outcome {
  // A payload that VideoFrame::fromBuffer refuses leaves this value as it is, so a refusal there
  // looks the same as one by the visitor.
  PayloadResult result = Malformed;
  Bytes input;
  ClipInfo info;
};

// With no frame items the frame data starts at a fixed place.
constexpr size_t kDataStart = 88;

// The frame's tags are emptied to make kDataStart hold.
Bytes payloadWith(const CodedPicture& picture, uint16_t version = 0x50B) {
  return payloadOf(frameAtom(
      {.pictures = {picture}, .version = version, .editTags = [](ClipTags& tags, size_t, int) { tags = {}; }}));
}

Outcome visit(const Bytes& payload, PayloadMode mode = PayloadMode::CodecInput, uint32_t outputLevel = 0,
              std::optional<size_t> capacity = std::nullopt) {
  Outcome outcome;
  std::optional<VideoFrame> frame = VideoFrame::fromBuffer(payload);
  if (!frame) return outcome;
  // The filler makes bytes that were counted but not written stand out in a comparison.
  outcome.input.resize(capacity.value_or(frame->codecInputCapacity()), 0xCD);
  frame->codestreamBuffer = outcome.input;
  outcome.result = FrameVisitor(&outcome.info, nullptr, nullptr, outputLevel).decodeFramePayload(*frame, mode);
  outcome.input.resize(frame->codestreamLength);
  return outcome;
}

Bytes hex(std::string_view text) {
  Bytes bytes;
  std::string digits;
  std::ranges::remove_copy(text, std::back_inserter(digits), ' ');
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Both ends are clamped to the bytes there are. Callers pass SIZE_MAX / 2 to mean the rest,
// because SIZE_MAX itself would wrap round once a start is added.
Bytes slice(const Bytes& bytes, size_t start, size_t size) {
  return {bytes.begin() + std::min(start, bytes.size()), bytes.begin() + std::min(start + size, bytes.size())};
}

// The four positions of each 2 by 2 cell lie about 4000 or more apart, so mixed-up planes miss by
// far more than the tolerance of 16. At 192 by 64 the highest sample is 2000 + 28650 + 5670 +
// 12000 = 48320, which still fits 16 bits.
SensorMosaic gradient(uint32_t width, uint32_t height) {
  SensorMosaic mosaic{width, height};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      mosaic.samples.push_back(static_cast<uint16_t>(2000 + 150 * x + 90 * y + 4000 * (x % 2 + 2 * (y % 2))));
  return mosaic;
}

TEST(CodecInput, Jpeg2000TileGetsTheMainHeaderThatTheCameraLeftOut) {
  CodedPicture picture{.width = 64, .height = 32, .levels = 4, .guardBits = 2, .interPlaneMode = 1, .flips = 1};
  const Bytes first[] = {{0xA1, 0xA2}};
  const Bytes second[] = {{0xB1}};
  picture.tiles = {{0, 70, 2, 4, 1, 5, {jpeg2000Component(first), jpeg2000Component(second)}}};
  // Of these 22 values 13 reach the header below, one for each subband of 4 levels: 3 * 4 + 1.
  for (uint16_t i = 0; i < 22; ++i) picture.quantisation[0][i] = 0x7001 + i;

  // The size 0x23 by 0x13, or 35 by 19, is half of the tile's 70 columns and of its 32 + 2 + 4 =
  // 38 rows, since a component holds every second column and row.
  const Bytes mainHeader = hex(
      "FF4F FF51 002C 8040 00000023 00000013 00000000 00000000 00000023 00000013 00000000 00000000 0002 0F0101 0F0101"
      "FF5F 0010 00 00 0002 05 01 02  00 01 0002 05 02 02"
      "FF79 0013 4A02 3F800000 02 01 3E800000 01 BF000000"
      "FF52 0011 01 02 0001 00 04 04 02 0E 02 88 99 99 99 99"
      "FF5C 001D 42 7001 7002 7003 7004 7005 7006 7007 7008 7009 700A 700B 700C 700D");
  ASSERT_EQ(mainHeader.size(), 89u + 10 * 2 + 7 * 4);
  // 0xAA is 170 bytes: the main header's 137, then tile-parts of 16 and 17. The second tile-part
  // holds one data byte less, but its length also covers the closing FFD9.
  Bytes expected = hex("01 10 0040 0020  0000 000000AA 02 04 01 05");
  std::ranges::copy(mainHeader, std::back_inserter(expected));
  std::ranges::copy(hex("FF90 000A 0000 00000010 00 04 FF93 A1A2  FF90 000A 0000 00000011 01 04 FF93 B1 FFD9"),
                    std::back_inserter(expected));

  // Version 5.0 stores its component records in the other byte order, and without checksums.
  for (const uint16_t version : {0x500, 0x50B, 0x601}) {
    const Outcome outcome = visit(payloadWith(picture, version));
    EXPECT_EQ(outcome.input, expected) << version;
    EXPECT_EQ(outcome.info.sensor.flipFlags, 1);
    EXPECT_EQ(outcome.info.headerVersion, version);
  }
  EXPECT_EQ(visit(payloadWith(picture), PayloadMode::CodecInput, 0, expected.size()).result, Ok);
  EXPECT_EQ(visit(payloadWith(picture), PayloadMode::CodecInput, 0, expected.size() - 1).result, Malformed);

  picture.levels = 3;
  EXPECT_EQ(visit(payloadWith(picture)).input, hex("01 10 0040 0020  0000 00000000 02 04 01 05"));
}

TEST(CodecInput, EncodedPicturesDecodeToTheirPlanes) {
  const SensorMosaic mosaic = gradient(192, 64);
  std::vector<uint16_t> expected;
  for (const auto& plane : planesOfMosaic(mosaic).planes) expected.insert(expected.end(), plane.begin(), plane.end());

  struct Case {
    uint16_t version;
    CameraStreamOptions options;
    TileLayout layout;
  };
  for (const Case& c : {Case{0x205, {}, {}}, Case{0x300, {}, {}}, Case{0x500, {.levels = 4, .guardBits = 2}, {2, 8}},
                        Case{0x50B, {.bitDepth = 12}, {3, 16}}, Case{0x601, {.guardBits = 0}, {}}}) {
    ClipDescription clip = clipOfMosaic(mosaic, jpeg2000Encoder(c.options, c.layout));
    clip.version = c.version;
    const Outcome outcome = visit(payloadOf(frameAtom(clip)));
    EXPECT_LE(largestDifference(decodePlanes(outcome.input, outcome.info), expected), 16) << c.version;
  }
}

TEST(CodecInput, OtherCodecsGetTheirComponentLengthsAndStreams) {
  CodedPicture picture{.width = 64, .height = 32, .levels = 3, .guardBits = 0};
  picture.tiles = {{0, 72, 2, 4, 0, 8, {{.data = {1, 2, 3}}}}};
  picture.quantisation[0][0] = 0x1234;

  picture.codec = Wavelet;
  // The length 0x35 is 53: 6 bytes of geometry, 44 of quantisation (22 values of two bytes, low
  // byte first) and 3 of stream. The 8 bytes of component count and length in front of them are
  // left out. Width 0x24 and height 0x13 are half of 72 and of 32 + 2 + 4.
  Bytes expected = hex("01 02 0040 0020  0000 00000035 02 04 00 08  01 000001 00000003  0024 0013 03 00  3412");
  expected.resize(expected.size() + 42);
  expected.insert(expected.end(), {1, 2, 3});
  EXPECT_EQ(visit(payloadWith(picture, 0x601)).input, expected);

  picture.codec = Dct;  // whose geometry is stored halved
  EXPECT_EQ(visit(payloadWith(picture, 0x601)).input,
            hex("01 03 0040 0020  0000 00000003 02 04 00 08  01 000001 00000003 010203"));
}

TEST(CodecInput, GpuLevelsExtendTheTable) {
  const Bytes payload = payloadWith(noisePicture(Jpeg2000, 1, 300, 2));
  const Bytes plain = visit(payload).input;
  for (const auto& [level, margin] : {std::pair{10u, 4}, {11u, 4}, {12u, 2}, {13u, 1}}) {
    const Bytes input = visit(payload, PayloadMode::CodecInput, level).input;
    // Each tile's entry grows from 10 to 20 bytes. The second entry therefore moves from 6 + 10 =
    // 16 to 6 + 20 = 26, and the streams move from 26 to 46.
    EXPECT_EQ(slice(input, 0, 2), hex("02 80"));
    EXPECT_EQ(slice(input, 26, 10), slice(plain, 16, 10));
    EXPECT_THAT(slice(input, 36, 10), ElementsAre(0, 32, 0, 40, 0, 24, margin, margin, margin, margin)) << level;
    EXPECT_EQ(slice(input, 46, SIZE_MAX / 2), slice(plain, 26, SIZE_MAX / 2));
  }
}

TEST(CodecInput, GpuLevelsPutASeekIndexBeforeADctStream) {
  const Bytes payload = payloadOf(frameAtom(clipOfMosaic(gradient(64, 64), dctEncoder())));
  const Bytes stream = slice(visit(payload).input, 24, SIZE_MAX / 2);
  for (const auto& [level, entries] : {std::pair{10u, 8}, {12u, 6}}) {
    const Bytes input = visit(payload, PayloadMode::CodecInput, level).input;
    // The longer table ends at 26 and the component lengths at 34, where a two-byte count precedes
    // the 44-byte index entries. The length stated at offset 8 runs from there to the end, so with
    // 8 entries it is 2 + 352 bytes more than the stream's.
    EXPECT_THAT(slice(input, 34, 2), ElementsAre(entries, 0));
    EXPECT_EQ(slice(input, 36 + 44 * entries, SIZE_MAX / 2), stream);
    EXPECT_EQ(readBigEndian32(&input.at(8)), input.size() - 34);
    EXPECT_EQ(visit(payload, PayloadMode::CodecInput, level, input.size()).input, input);
    EXPECT_EQ(visit(payload, PayloadMode::CodecInput, level, input.size() - 1).result, Malformed);
  }
}

TEST(CompactHeader, FirstFourBytesAreReadByFormat) {
  struct Case {
    const char* bytes;
    bool extended;
    int guardBits;  // -1: refused
    uint32_t variant = 1;
  };
  const Case cases[] = {
      {"01 14 01 50", false, 1}, {"02 11 11 53", false, 2},   {"03 54 E1 50", false, 1},  {"04 14 91 50", true, 2, 0},
      {"04 14 A1 50", true, -1}, {"05 54 21 50", true, 1, 2}, {"05 14 01 5F", false, 1},  {"05 54 41 50", true, -1},
      {"05 D4 01 50", true, -1}, {"06 54 41 50", true, 0},    {"06 54 51 50", true, -1},  {"07 54 81 50", true, -1},
      {"08 54 01 54", true, -1}, {"09 54 01 50", true, -1},   {"00 14 01 50", false, -1}, {"08 50 01 50", true, -1},
      {"08 55 01 50", true, -1}, {"08 54 00 50", true, -1},   {"08 54 04 50", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    CodedPicture picture = noisePicture(Jpeg2000, 1);
    picture.extended = c.extended;
    Bytes payload = payloadWith(picture);
    // Just the first four bytes are replaced, so the extended column has to say which layout the
    // builder gave to the rest.
    std::ranges::copy(hex(c.bytes), &payload[kDataStart]);
    const Outcome outcome = visit(payload);
    ASSERT_EQ(outcome.result, c.guardBits < 0 ? Malformed : Ok);
    if (c.guardBits < 0) continue;
    // Past the 16-byte table, byte 42 of the main header holds the bit depth less one: 15 means 16
    // bits and 11 means 12.
    EXPECT_EQ(outcome.input[16 + 42], c.extended ? 15 : 11);
    // The main header is 164 bytes long and ends with 16 quantisation values of two bytes. The
    // byte before them has the guard bits in its top three bits and 2, for step sizes stated one
    // by one, below: one guard bit gives 0x22.
    EXPECT_EQ(outcome.input[16 + 164 - 33], c.guardBits << 5 | 2);
    EXPECT_EQ(outcome.info.codecVariant, c.variant);
    EXPECT_EQ(outcome.info.sensor.flipFlags, 0);
  }
}

TEST(CompactHeader, TilesAndComponentsThatDoNotFitAreMalformed) {
  const std::pair<const char*, void (*)(CodedPicture&)> faults[] = {
      {"equal x", [](CodedPicture& p) { p.tiles[2].x = 0; }},
      {"top margins", [](CodedPicture& p) { p.tiles[1].top = 2; }},
      {"bottom margins", [](CodedPicture& p) { p.tiles[2].bottom = 2; }},
      {"three tiles mirrored", [](CodedPicture& p) { p.flips = 2; }},
      {"unequal tiles mirrored", [](CodedPicture& p) { p.flips = 2, p.tiles.pop_back(), p.tiles[0].width += 2; }},
      {"no room for the tile-part header", [](CodedPicture& p) { p.tiles[0].components[1].data.resize(15); }},
      {"unknown codec", [](CodedPicture& p) { p.codec = PictureCodec{5}; }},
      {"too wide for the table", [](CodedPicture& p) { p.width = 65536; }},
  };
  const CodedPicture sound = noisePicture(Jpeg2000, 1, 300, 3);
  ASSERT_EQ(visit(payloadWith(sound)).result, Ok);
  for (const auto& [name, spoil] : faults) {
    CodedPicture picture = sound;
    spoil(picture);
    EXPECT_EQ(visit(payloadWith(picture)).result, Malformed) << name;
  }

  // Not only a tile's last component has to lie inside the frame.
  for (const size_t field : {0, 4}) {
    Bytes payload = payloadWith(sound);
    // 0xFFFFFFF0 is 16 short of 2^32, so a sum of start and length kept in 32 bits could wrap
    // round to a small number and pass for one inside the frame.
    setWord(payload, kDataStart + 24 + 8 + field, 0xFFFFFFF0);
    EXPECT_EQ(visit(payload).result, Malformed);
    EXPECT_EQ(visit(payload, PayloadMode::Verify).result, Malformed);
    // Metadata mode accepts the same payload, since it does not depend on where the components
    // lie.
    EXPECT_EQ(visit(payload, PayloadMode::Metadata).result, Ok);
  }
}

TEST(CompactHeader, KnownWrongGeometriesAreCorrected) {
  CodedPicture picture = noisePicture(Jpeg2000, 1, 20, 2);
  picture.width = 3072;
  picture.height = 1620;
  picture.tiles[0].width = 1008;
  picture.tiles[0].right = 10;
  picture.tiles[1].x = 990;
  picture.tiles[1].width = 2104;
  picture.tiles[1].right = 14;
  // Byte 15 is the first tile's right margin, bytes 16 and 17 are the second tile's x and byte 25
  // is its right margin. The stored 10, 990 and 14 come out as 14, 986 and 10: the margins change
  // places, and the second tile starts 14 - 10 = 4 columns earlier. With two more rows the stored
  // values stand.
  const auto geometry = [&] {
    const Bytes input = visit(payloadWith(picture)).input;
    return std::array<int, 3>{input.at(15), readBigEndian16(&input.at(16)), input.at(25)};
  };
  EXPECT_THAT(geometry(), ElementsAre(14, 986, 10));
  picture.height = 1622;
  EXPECT_THAT(geometry(), ElementsAre(10, 990, 14));
}

TEST(FrameItems, RefusedOrCutItemsMakeTheFrameMalformed) {
  ClipDescription clip = noiseClip(0x601, 1);
  clip.pictures[0].blackLevel = 77;
  EXPECT_EQ(visit(payloadOf(frameAtom(clip)), PayloadMode::Metadata).info.look.blackLevel, 77);
  clip.tags.raw(0x403B, {1});
  EXPECT_EQ(visit(payloadOf(frameAtom(clip))).result, Malformed);
  // Starting from fresh tags drops the item refused above, so this one has to fail by itself.
  clip.tags = ClipTags().raw(0x38B1, {1});
  EXPECT_EQ(visit(payloadOf(frameAtom(clip))).result, Malformed);

  clip.codecVersion = 16;
  EXPECT_FALSE(VideoFrame::fromBuffer(payloadOf(frameAtom(clip))));
}

TEST(Verification, OneFlippedBitFails) {
  for (const auto& [codec, tileCount, tail] : {std::tuple{Jpeg2000, 2, 3}, {Dct, 1, 1}}) {
    const Bytes sound = payloadWith(noisePicture(codec, 1, 600, tileCount), 0x601);
    EXPECT_EQ(visit(sound, PayloadMode::Verify).result, Ok);
    // One bit is flipped at each of three distances from the end, so a checksum that covered just
    // part of the data would be found out.
    for (const size_t fromEnd : {tail, 250, 580}) {
      Bytes payload = sound;
      payload[payload.size() - fromEnd] ^= 0x10;
      EXPECT_EQ(visit(payload, PayloadMode::Verify).result, CrcMismatch) << fromEnd;
    }
  }
}

TEST(Verification, SomeFramesHaveNothingToVerifyAndSomeTooMuch) {
  CodedPicture picture = noisePicture(Jpeg2000, 1);
  for (const uint16_t version : {0x205, 0x400, 0x500})
    EXPECT_EQ(visit(payloadWith(picture, version), PayloadMode::Verify).result, NothingToVerify);
  EXPECT_EQ(visit(payloadWith(noisePicture(Kind4, 1), 0x601), PayloadMode::Verify).result, NothingToVerify);

  picture.levels = 6;
  EXPECT_EQ(visit(payloadWith(picture), PayloadMode::Verify).result, Malformed);
  picture.levels = 5;
  // The chunk lengths now add up to three bytes more than before, while the component's data stays
  // the same.
  picture.tiles[0].components[0].chunkLengths[5] += 3;
  EXPECT_EQ(visit(payloadWith(picture), PayloadMode::Verify).result, Malformed);
  // The chunk length is still wrong here. Without the extended header there is nothing to verify,
  // so the answer changes from Malformed to NothingToVerify.
  picture.extended = false;
  EXPECT_EQ(visit(payloadWith(picture), PayloadMode::Verify).result, NothingToVerify);
}

// Another library encodes a code-stream, the builder throws its main header away, and that library must get the same
// picture from the one that is rebuilt.
TEST(Version4, RebuiltCodestreamDecodesAsTheOriginal) {
  struct Case {
    int width, height, tileWidth, tileHeight;
    Version4Coding coding;
  };
  const Case cases[] = {
      {48, 40, 48, 40, {.partTwo = false, .withPoc = false}},
      {1920, 32, 960, 32, {.partTwo = false, .headerArea = 19}},
      {32, 940, 32, 470, {.partTwo = false, .sideBySide = false, .headerArea = 200}},
  };
  for (const Case& c : cases) {
    PeerImage image{.width = c.width, .height = c.height, .components = {4, std::vector<int32_t>(c.width * c.height)}};
    for (size_t plane = 0; plane < 4; ++plane)
      for (int i = 0; i < c.width * c.height; ++i) image.components[plane][i] = (i * (plane + 3) + i / c.width) % 4096;
    const Bytes original = encodeWithOpenJpeg(image, [&](opj_cparameters& p) {
      p.irreversible = 1;
      // Component-first order, with a tile-part for each component, gives every component one
      // unbroken stretch of bytes, the same arrangement that the rebuilt streams use.
      p.prog_order = OPJ_CPRL;
      p.cblockw_init = 64;
      p.cblockh_init = 16;
      p.tp_on = 1;
      p.tp_flag = 'C';
      p.tile_size_on = OPJ_TRUE;
      p.cp_tdx = c.tileWidth;
      p.cp_tdy = c.tileHeight;
    });
    CodedPicture picture = pictureFromCodestream(original);
    picture.version4 = c.coding;
    // Only the level-0 stream carries the camera's own code-block style, which no other library knows.
    const Outcome outcome = visit(payloadWith(picture, 0x400), PayloadMode::CodecInput, kGpuOutputLevel);
    ASSERT_EQ(outcome.result, Ok);
    // The two decodes are compared with each other and not with the image, since the irreversible
    // transform loses something.
    EXPECT_TRUE(decodeWithOpenJpeg(outcome.input).components == decodeWithOpenJpeg(original).components) << c.width;
  }
}

TEST(Version4, CameraFormAndItsFaults) {
  CodedPicture picture = noisePicture(Jpeg2000, 1);
  picture.version4.layers = 3;
  const Bytes payload = payloadWith(picture, 0x400);
  const Bytes input = visit(payload).input;
  // Input of this version starts with the code-stream itself and has no table before it. Offset 4
  // is therefore the length of the size segment: 38 + 3 * 4 = 50, or 0x32, for four components.
  EXPECT_EQ(slice(input, 4, 4), hex("0032 8040"));
  EXPECT_EQ(slice(input, 54, 35),
            hex("FF79 0013 4A02 3F800000 02 01 3E800000 01 BF000000  FF52 000C 00 04 0003 00 05 04 02 40 02"));
  // 0x13A is 314: the 14 bytes compared here and 300 of data.
  EXPECT_EQ(slice(input, 189 + 56 + 32 + 21, 14), hex("FF90 000A 0000 0000013A 00 04 FF93"));

  EXPECT_EQ(visit(slice(payload, 0, payload.size() - 3)).result, Malformed);
  // The scrambling runs on from byte to byte, so this changes one bit of the flags and nothing else.
  for (const uint8_t flagBit : {0x80, 0x40, 0x02, 0x01}) {
    Bytes spoiled = payload;
    // Undoing the scrambling of a byte involves the one before it. A bit flipped in byte 39 alone
    // would also upset byte 40, so it is flipped in every byte from there to 188.
    for (size_t i = 39; i < 189; ++i) spoiled[28 + i] ^= flagBit;
    EXPECT_EQ(visit(spoiled, PayloadMode::Metadata).result, Malformed) << int{flagBit};
  }
  picture.version4.headerArea = 13;
  EXPECT_EQ(visit(payloadWith(picture, 0x400)).result, Malformed);
}

TEST(BoxFrame, NeedsACodestreamBox) {
  ClipDescription clip = noiseClip(0x300, 1);
  const Outcome outcome = visit(payloadOf(frameAtom(clip)));
  // The codec input of a box frame is the stored code-stream byte for byte, without a table.
  EXPECT_EQ(outcome.input, clip.pictures[0].codestream);
  EXPECT_EQ(outcome.info.recording.width, 64u);
  EXPECT_EQ(outcome.info.look.iso, 800);

  // Turns the size marker FF51, which has to follow the start marker, into FF52.
  clip.pictures[0].codestream[3] = 0x52;
  EXPECT_EQ(visit(payloadOf(frameAtom(clip))).result, Malformed);
  // The piece comes from the earlier output because the clip's own copy is spoiled by now. Cut to
  // 164 bytes the stream is refused for decoding, although the metadata can still be read.
  clip.pictures[0].codestream = slice(outcome.input, 0, 164);
  EXPECT_EQ(visit(payloadOf(frameAtom(clip))).result, Malformed);
  EXPECT_EQ(visit(payloadOf(frameAtom(clip)), PayloadMode::Metadata).result, Ok);
}

}  // namespace
}  // namespace k7z::test
