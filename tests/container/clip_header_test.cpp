/*
 * Checks how clip headers, audio headers, track items and the first bytes of a file are
 * interpreted. Several tests build a valid atom from a description, patch chosen bytes and hand it
 * to a reader, which answers a refusal with an empty optional. Offsets written as 8 plus a number
 * count from the payload, behind the size and type. Only the probe test needs files, and takes
 * them from the shared fixture.
 */
#include "clip_fixture.h"
#include "container/atom_visitors.h"
#include "container/clip_probe.h"
#include "container/format/audio_header_atom.h"
#include "container/format/clip_header_atom.h"
#include "container/format/common_prefix.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;

std::optional<ClipHeaderAtom> parse(const Bytes& atom) {
  K7ZAtomCursor cursor{AtomSource(atom)};
  return ClipHeaderAtom::read(cursor);
}

TEST(ClipHeader, OneWrongByteRefusesIt) {
  struct Case {
    uint16_t version;
    size_t payloadOffset;
    uint8_t value;
  };
  const Case cases[] = {{0x205, 1, 6},   {0x400, 0, 5},  {0x400, 3, '3'}, {0x50B, 0, 7},      {0x50B, 6, 11},
                        {0x50B, 42, 16}, {0x601, 7, 16}, {0x601, 56, 0},  {0x601, 101, 0x21}, {0x601, 58, 200}};
  for (const Case& c : cases) {
    ClipDescription clip = noiseClip(c.version, 1);
    if (c.version > 0x205) clip.audio = ClipAudio{};
    Bytes atom = headerAtom(clip);
    // Shows that the unpatched atom is accepted, so the refusal below comes from the one byte.
    ASSERT_TRUE(parse(atom));
    atom[8 + c.payloadOffset] = c.value;
    EXPECT_FALSE(parse(atom)) << c.version << " at " << c.payloadOffset;
  }
}

TEST(ClipHeader, CodecVersionsAndKinds) {
  for (const uint8_t version : {0, 15, 0x80, 0x87, 0x8A}) EXPECT_FALSE(isUnsupportedCodecVersion(version)) << +version;
  for (const uint8_t version : {16, 0x7F, 0x8B, 0x90, 0xFF})
    EXPECT_TRUE(isUnsupportedCodecVersion(version)) << +version;
  // Set only after the loops, because it lets through version 16, which they expect to be refused.
  const ScopedFlag limit(FLAG_MAX_CODEC_PROFILE, 16);
  EXPECT_FALSE(isUnsupportedCodecVersion(16));

  // Feeds the same four bytes to three versions: 0x20 is kind 1 at 0x50B, 2 at 0x600 and 4 at
  // 0x601.
  const auto kinds = [](uint16_t version) {
    return std::array{codecKindForHeader(version, 0x17), codecKindForHeader(version, 0x20),
                      codecKindForHeader(version, 0x80), codecKindForHeader(version, 0xA0)};
  };
  EXPECT_THAT(kinds(0x50B), ElementsAre(1, 1, 1, 1));
  EXPECT_THAT(kinds(0x600), ElementsAre(2, 2, 2, 3));
  EXPECT_THAT(kinds(0x601), ElementsAre(1, 4, 2, 3));
}

TEST(ClipHeader, EachFirmwareBuildInvertsTheStreamOrderOfEarlyVersions) {
  // The second descriptor is marked primary; every build item, whatever its value, turns the order over.
  const struct {
    uint16_t version;
    std::vector<uint32_t> builds;
    uint32_t order;
  } cases[] = {{0x503, {70123}, 0},       {0x503, {}, 1},     {0x503, {0xFFFFFFFF}, 0}, {0x503, {70123, 0xFFFFFFFF}, 1},
               {0x508, {0, 7, 70123}, 0}, {0x509, {70123}, 1}};
  for (const auto& [version, builds, order] : cases) {
    ClipDescription clip = noiseClip(version, 1);
    clip.secondPictures = clip.pictures;
    clip.editTags = [&builds = builds](ClipTags& tags, size_t, int) {
      // Clears any item 101 already there, so that the header carries exactly one per entry in
      // builds. At 0x503 the order starts as 1: one item makes it 0, two make it 1 again. At 0x509
      // an item changes nothing.
      tags.erase(101);
      for (const uint32_t build : builds)
        tags.append(0x6000 | 101, {static_cast<uint8_t>(build >> 24), static_cast<uint8_t>(build >> 16),
                                   static_cast<uint8_t>(build >> 8), static_cast<uint8_t>(build)});
    };
    Bytes atom = headerAtom(clip);
    // The descriptors lie 24 bytes apart in the payload. Their byte 16 differs here only in bit
    // 0x10, which is set in the second.
    atom[8 + 60 + 16] = 0x03;
    atom[8 + 84 + 16] = 0x13;
    EXPECT_EQ(parse(atom)->streamOrder, order) << std::hex << version << " with " << builds.size() << " builds";
  }
}

TEST(ClipHeader, DescribesAClipOnItsOwn) {
  ClipDescription clip = noiseClip(0x601, 1, PictureCodec::Dct);
  clip.audio = ClipAudio{.channelMask = 0xFFF, .descriptorFlags = 0xA0};
  clip.tracks.resize(18);
  Bytes flagItem(18, 1);
  // Stands out among ones, so a read at a neighbouring index gives 1 instead of 42.
  flagItem[7] = 42;
  clip.tags.u32(101, 40980).u8(218, 3).raw(1110, flagItem);

  ClipInfo info;
  HeaderInfoVisitor{info}.visitClipHeader(parse(headerAtom(clip)).value());
  EXPECT_EQ(info.audioChannelCount, 4) << "this build leaves a channel out of its mask";
  EXPECT_TRUE(info.audioFlagA && !info.audioFlagB);
  EXPECT_EQ(info.frameHeaderReadSize, 4096 + 96);
  EXPECT_EQ(info.recording.codecKind, 3u);
  EXPECT_EQ(info.recording.extraTrackCount, 16);
  EXPECT_EQ(info.recording.fileName, "A001_C001_0101AB_001.K7Z");
  EXPECT_EQ(info.recording.cameraPositionLetter, 'Y');
  EXPECT_THAT(info.recording.idBytes, ElementsAre('A', 'B'));
  EXPECT_EQ(info.recording.headerFlagByte, 42);
  EXPECT_EQ(repairChannelMask(0xF0F, 40980), 0xF0Fu);
  EXPECT_EQ(repairChannelMask(0x100, 40980), 0x10Fu);
}

TEST(AudioHeader, ChannelBitsAndMasks) {
  ClipDescription clip = noiseClip(0x50B, 1);
  clip.audio = ClipAudio{.channelMask = 0xF0F};
  EXPECT_EQ(AudioHeaderAtom::fromBuffer(payloadOf(audioAtom(clip, 0)), 0x50B, 0, 2)->channelBits, 0x05);
  EXPECT_EQ(AudioHeaderAtom::fromBuffer(payloadOf(audioAtom(clip, 0)), 0x50B, 0, 4)->channelBits, 0x0F);

  clip.version = 0x300;
  Bytes payload = payloadOf(audioAtom(clip, 0));
  // Bits of this byte spread out to every fourth bit of the mask: 0x83 has bits 0, 1 and 7, which
  // become bits 0, 4 and 28.
  payload[16] = 0x83;
  EXPECT_EQ(AudioHeaderAtom::fromBuffer(payload, 0x300, 0, 3)->channelMask, 0x10000011u);
  EXPECT_FALSE(AudioHeaderAtom::fromBuffer(payload, 0x205, 0, 3));
  EXPECT_FALSE(AudioHeaderAtom::fromBuffer(payload, 0x50B, 0, 3));
}

TEST(TrackVisitors, SplitItemsIntoRecords) {
  // A record takes 16 bytes: 8 for the frame, 1 for groupAndKind, 3 for the timecode and 4 for the
  // value. So 37 bytes hold two, and the 5 left over are ignored without failing.
  Bytes item(37);
  for (size_t i = 0; i < item.size(); ++i) item[i] = static_cast<uint8_t>(i);
  std::vector<ClipMarker> markers;
  EXPECT_TRUE(TrackRecordVisitor{markers}.visitTrackData(item));
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[1].frame, 0x1011121314151617u);
  EXPECT_EQ(markers[1].groupAndKind, 0x18);
  EXPECT_THAT(markers[1].timecode, ElementsAre(0x19, 0x1A, 0x1B));
  EXPECT_EQ(markers[1].value, 0x1C1D1E1Fu);

  std::vector<std::string> texts;
  // The leading 21 equals the length of the whole string: 2 digits, 13 characters of text, a
  // comma, 4 more characters and the carriage return.
  EXPECT_TRUE(StringTableVisitor{texts}.visitTrackData(bytesOf("21POS,1.5,ROT,2,0x32\r")));
  EXPECT_FALSE(StringTableVisitor{texts}.visitTrackData(item));
  EXPECT_THAT(texts, ElementsAre("POS,1.5,ROT,2"));
}

TEST_F(ClipTest, ProbeTellsKindsFromTheFirst8KiB) {
  const MovieProbe movieProbe = [](std::span<const uint8_t> start) {
    // Answers only to exactly 8192 bytes, so a match for the 9000-byte file shows that its start
    // was cut to that. It would claim the clip as well, yet the K7Z result wins.
    return start.size() == 8192 ? CLIP_KIND_QRIX_MOVIE : CLIP_KIND_NONE;
  };
  const BuiltSegment segment = put(noiseClip(0x50B, 1))[0];
  // One byte under the 8192 that a probe needs, so even a real clip counts as no kind.
  files.put("short", std::span(segment.bytes).first(8191));
  files.put("other", Bytes(9000, 7));
  EXPECT_EQ(probeClipKind(segment.fileName, movieProbe), CLIP_KIND_K7Z);
  EXPECT_EQ(probeClipKind("other", movieProbe), CLIP_KIND_QRIX_MOVIE);
  EXPECT_EQ(probeClipKind("other"), CLIP_KIND_NONE);
  EXPECT_EQ(probeClipKind("short", movieProbe), CLIP_KIND_NONE);
  EXPECT_EQ(probeClipKind("missing", movieProbe), CLIP_KIND_NONE);
}

}  // namespace
}  // namespace k7z::test
