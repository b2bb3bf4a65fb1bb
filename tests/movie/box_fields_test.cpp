// Layouts that the files from other muxers do not show.
#include "movie/boxes/configuration_boxes.h"
#include "movie/boxes/fragment_boxes.h"
#include "movie/boxes/sample_entries.h"
#include "movie/boxes/sample_tables.h"
#include "movie/boxes/user_data_boxes.h"
#include "movie_fixture.h"

namespace k7z::test {
namespace {

using BoxFields = MovieTest;

// Gives offset, size and type of each unit in the order of the child boxes. Offsets count from the
// start of the parsed bytes, and sizes include the two-byte length in front of the unit.
std::vector<std::tuple<uint64_t, uint64_t, int>> nalUnitsOf(const Box& record) {
  std::vector<std::tuple<uint64_t, uint64_t, int>> units;
  for (const NalBox* unit : record.findChildren<NalBox>())
    units.emplace_back(unit->offset, unit->size, unit->nalUnitType);
  return units;
}

TEST_F(BoxFields, SampleEntriesAreChosenByType) {
  // The name is a length byte and 31 bytes of text, so the 5 must cut "codec" off from the X
  // padding.
  const Bytes visual = join(
      {zeros(24), u16s({640, 480}), zeros(14), {5}, bytesOf("codecXXXXXXXXXXXXXXXXXXXXXXXXXX"), u16s({24, 0xFFFF})});
  // The leading 1 after the reserved bytes is the sound version. Version 1 normally adds 16 bytes,
  // which the mp4a entry below has and the sowt entry lacks.
  const Bytes sound = join({zeros(8), u16s({1, 0, 0, 0, 2, 16, 0, 0, 44100, 0})});
  // The sizes after tags 3 and 4 are 0 although fields follow, and the box must still be accepted.
  const Bytes esds = fullBox("esds", 0, {{3, 0, 0, 0, 0, 4}, zeros(14), {5, 0}});
  const auto stsd =
      parseAs<StsdBox>(fullBox("stsd", 0,
                               {u32s({8}), box("hev1", {visual}), box("mp4v", {visual, esds}), box("sowt", {sound}),
                                box("mp4a", {sound, u32s({1024, 1, 2, 2}), esds}), box("mp4s", {zeros(8), esds}),
                                box("PZAV"), box("rtp ", {zeros(8), u16s({2, 3}), u32s({1400}), box("tims")}),
                                box("tmcd", {zeros(12), u32s({1, 24000, 1001}), {24, 0}, box("name")})}));
  // An hev1 entry is reported under the type hvc1, so lookups by type see one name for both.
  ASSERT_EQ(typesOf(stsd->children), "hvc1 mp4v sowt mp4a mp4s PZAV rtp  tmcd");

  const auto* hevc = stsd->findChild<HevcSampleEntry>();
  EXPECT_EQ(std::tuple(hevc->width, hevc->height, hevc->compressorName, hevc->depth),
            std::tuple(640, 480, "codec", 24));
  EXPECT_TRUE((stsd->findPath<Mp4VisualSampleEntry, EsdsBox>()));
  EXPECT_TRUE((stsd->findPath<Mp4SystemSampleEntry, EsdsBox>()));
  // The children start where the extra fields lie, so 1024 is taken for a box size that does not
  // fit and the esds behind it is not reached.
  EXPECT_FALSE((stsd->findPath<Mp4AudioSampleEntry, EsdsBox>())) << "the extra fields of version 1 end the children";
  EXPECT_EQ(stsd->findChild<PcmSampleEntry>()->sampleRate >> 16, 44100u);
  EXPECT_EQ(stsd->lpcmEntry(), nullptr);
  // Index 5 is the PZAV entry, which is accepted with no content at all.
  EXPECT_EQ(stsd->frameSampleEntry(), stsd->children[5].get());
  EXPECT_EQ(stsd->findChild<RtpHintSampleEntry>()->maxPacketSize, 1400u);
  EXPECT_EQ(typesOf(stsd->hintSampleEntry()->children), "tims");
  const TimecodeFormat& timecode = stsd->tmcdEntry()->format;
  EXPECT_EQ(std::tuple(timecode.flags, timecode.timescale, timecode.frameDuration, timecode.numberOfFrames),
            std::tuple(1u, 24000u, 1001u, 24));
}

TEST_F(BoxFields, ConfigurationRecordsListTheirParameterSets) {
  const Bytes sets = {0, 3, 0x67, 1, 2, /* pictures */ 2, 0, 1, 0x68, 0, 0};
  // The low two bits of the fifth byte plus one give the length size: 0xFF gives 4 and 0xFD gives
  // 2. The high bits of the next byte are not part of the count, so 0xE1 and 0x81 both announce
  // one set.
  const auto avc = parseAs<AvcCBox>(box("avcC", {{1, 100, 0, 31, 0xFF, 0xE1}, sets, zeros(4)}));
  const auto mvc = parseAs<MvcCBox>(box("mvcC", {{1, 100, 0, 31, 0xFD, 0x81}, sets}));
  EXPECT_EQ(std::tuple(avc->profileIndication, avc->levelIndication, avc->nalLengthSize), std::tuple(100, 31, 4));
  EXPECT_EQ(mvc->nalLengthSize, 2);
  // The 8-byte header and 6 fixed bytes put the first set at 14. It takes 2 + 3 bytes, the picture
  // count sits at 19, and the next sets start at 20 and 23. The last one is empty and gets type 0.
  EXPECT_THAT(nalUnitsOf(*avc), ElementsAre(std::tuple(14, 5, 7), std::tuple(20, 3, 8), std::tuple(23, 2, 0)));
  EXPECT_EQ(nalUnitsOf(*mvc), nalUnitsOf(*avc));
  // The set claims 9 bytes and the box holds one. The zeros behind the box would cover the rest,
  // so this shows that the end of the box is the limit.
  EXPECT_FALSE(parseAs<AvcCBox>(join({box("avcC", {{1, 100, 0, 31, 0xFF, 0xE1, 0, 9, 0x67}}), zeros(20)})));

  const auto hevc =
      parseAs<HvcCBox>(box("hvcC", {{1, 0xA2, 0x60, 0, 0, 0, 0xB0, 1, 0, 0, 0, 2, 93, 0xF0, 5, 0xFE, 0xFD},
                                    {0xFA, 0xFB, 0x18, 0, 0x4F, 1, 0xA0, 0, 1, 0, 2, 0x7F, 0}}));
  // 0xA2 is 10 1 00010 in bits: profile space 2, tier 1, profile 2.
  EXPECT_EQ(std::tuple(hevc->profileSpace, hevc->tierFlag, hevc->profileIdc, hevc->levelIdc), std::tuple(2, 1, 2, 93));
  EXPECT_EQ(hevc->constraintIndicatorFlags, 0xB00100000002u);
  EXPECT_EQ(std::tuple(hevc->minSpatialSegmentationIdc, hevc->parallelismType, hevc->chromaFormat,
                       hevc->lumaBitDepthMinus8, hevc->chromaBitDepthMinus8),
            std::tuple(5, 2, 1, 2, 3));
  // 0x4F is 01 001 1 11 in bits: constant rate 1, one layer, nested, and a length size of 3 + 1.
  EXPECT_EQ(std::tuple(hevc->constantFrameRate, hevc->temporalLayerCount, hevc->temporalIdNested, hevc->nalLengthSize),
            std::tuple(1, 1, true, 4));
  // The type comes from the array header, 0xA0 & 0x3F = 32. The unit's own first byte, 0x7F, would
  // give 63.
  EXPECT_THAT(nalUnitsOf(*hevc), ElementsAre(std::tuple(34, 4, 32)));
}

TEST_F(BoxFields, StreamDescriptorsHaveOptionalFieldsAndExpandableSizes) {
  const auto esds = [&](const Bytes& specificInfo) {
    // The flags 0xE0 announce three optional fields in this order: a two-byte id, a counted URL
    // and another two-byte id. Skipping any of them wrongly would shift the object type and the
    // bit rates.
    return parseAs<EsdsBox>(fullBox("esds", 0,
                                    {{3, 0x80, 0x20, 0, 1, 0xE0, 0, 2, 5},
                                     bytesOf("a.url"),
                                     {0, 3},
                                     {4, 0x11, 0x40, 0x15, 0, 0, 0},
                                     u32s({2000, 1000}),
                                     specificInfo}));
  };
  // Sizes are written seven bits to a byte, and a set top bit means that more follow. The three
  // 0x80 bytes add nothing, so the size is 2, and the 6, 1, 2 after the data is left alone.
  const auto parsed = esds({5, 0x80, 0x80, 0x80, 2, 0x11, 0x90, 6, 1, 2});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(std::tuple(parsed->objectTypeIndication, parsed->streamType, parsed->maxBitRate, parsed->averageBitRate),
            std::tuple(0x40, 5, 2000u, 1000u));
  EXPECT_THAT(parsed->decoderSpecificInfo, ElementsAre(0x11, 0x90));
  // 0x81, 0 is (1 << 7) + 0 = 128, so one byte less in the next line has to fail.
  EXPECT_EQ(esds(join({{5, 0x81, 0}, zeros(128)}))->decoderSpecificInfo.size(), 128u);
  EXPECT_FALSE(esds(join({{5, 0x81, 0}, zeros(127)})));
}

TEST_F(BoxFields, ColourBoxes) {
  const auto nclx = parseAs<ColrBox>(box("colr", {bytesOf("nclx"), u16s({9, 16, 1}), {0x80}}));
  EXPECT_EQ(std::tuple(nclx->colorPrimaries, nclx->transferCharacteristics, nclx->matrixCoefficients, nclx->fullRange),
            std::tuple(9, 16, 1, true));
  EXPECT_EQ(parseAs<ColrBox>(box("colr", {bytesOf("nclc"), u16s({1, 1, 6})}))->matrixCoefficients, 6);
  // An ICC profile begins with its own length, which counts those four bytes. The child is
  // therefore 40 bytes from offset 12, not the 48 that remain in the box.
  const auto icc = parseAs<ColrBox>(box("colr", {bytesOf("rICC"), u32s({40}), zeros(44)}));
  EXPECT_EQ(std::pair(icc->findChild<IccProfileBox>()->offset, icc->findChild<IccProfileBox>()->size),
            std::pair(uint64_t{12}, uint64_t{40}));
}

TEST_F(BoxFields, SegmentIndexAndProcessingUnit) {
  // Version 2 is read with 64-bit times here, as version 1 would be.
  const auto sidx = parseAs<SidxBox>(fullBox(
      "sidx", 2 << 24, {u32s({1, 600}), u64s({1ull << 33, 5}), u16s({0, 1}), u32s({0x80000010, 7, 0xB0000009})}));
  EXPECT_EQ(sidx->earliestPresentationTime, 1ull << 33);
  // The top bit of 0x80000010 is the type and the rest is the size, 16. In 0xB0000009 the first
  // four bits, 1 011, give the SAP flag and SAP type 3, which leaves 9 as the delta.
  const SidxBox::Reference& to = sidx->references.at(0);
  EXPECT_EQ(std::tuple(to.referenceType, to.referencedSize, to.subsegmentDuration, to.startsWithSap, to.sapType,
                       to.sapDeltaTime),
            std::tuple(1, 16u, 7u, true, 3, 9u));

  const auto mmpu = parseAs<MmpuBox>(fullBox("mmpu", 0, {{0x80}, u32s({4, 5, 2}), {8, 9, 10}}));
  // The id has a length of 2, so it takes 8 and 9 and leaves the 10 unread.
  EXPECT_EQ(std::tuple(mmpu->isComplete, mmpu->sequenceNumber, mmpu->assetId), std::tuple(false, 4u, Bytes{8, 9}));
}

TEST_F(BoxFields, NoticesAreBytesOrUtf16) {
  // A byte order mark selects UTF-16, where the odd last byte is dropped. Without the mark each
  // byte becomes one character.
  for (const Bytes& notice : {Bytes{0xFE, 0xFF, 0, 'A', 0, 'B', 7}, bytesOf("AB")}) {
    const auto cprt = parseAs<CprtBox>(fullBox("cprt", 0, {u16s({0x15C7}), notice}));
    // 0x15C7 holds three five-bit letters, 5, 14 and 7, counted from 'a' = 1.
    EXPECT_EQ(cprt->language, "eng");
    EXPECT_EQ(cprt->notice, u"AB");
  }
}

TEST_F(BoxFields, CameraTagsAreReadByTagAndSizedByDataType) {
  const Bytes records = join({u16s({3200}), u32s({1, 2, 3, 4})});
  // Each entry is two halves of a tag, a data type and a count. The tag decides how the value is
  // read, while type and count decide how many bytes are passed. Tag 0x0022 with type 4 thus
  // yields the one short 6 and still skips the 7. A value too short for its tag stays empty, and
  // 200 bytes of 18-byte records stop at 10 although 11 would fit.
  const std::pair<Bytes, PctgValue> cases[] = {
      {join({u16s({0, 0x0002, 2, 5}), {'A', 'B', 0, 'C', 0}}), std::string("AB")},
      {join({u16s({0x0110, 0xA434, 2, 2}), {'A', 'B'}}), std::string("AB")},
      {join({u16s({0x0300, 0x0002, 6, 3}), {1, 2, 3}}), {}},
      {u16s({0, 0x0004, 0, 999}), {}},
      {join({u16s({0x0200, 0x00C0, 1, 1}), {7}}), Bytes{7}},
      {u16s({0, 0x1001, 8, 1, 0xFFFE}), std::vector<int16_t>{-2}},
      {u16s({0, 0x0022, 4, 1, 6, 7}), std::vector<uint16_t>{6}},
      {u16s({0, 0x0016, 3, 1, 6}), {}},
      {join({u16s({0x0200, 0x003F, 10, 1}), u32s({0xFFFFFFFF, 4})}), std::vector<SignedRational>{{-1, 4}}},
      {join({u16s({0, 0x101E, 7, 13}), u32s({0x01000000, 8, 9}), {1}}), std::vector<uint32_t>{8, 9}},
      {join({u16s({0, 0x101E, 7, 8}), u32s({1, 8})}), std::vector<uint32_t>{}},
      {join({u16s({0, 0x1018, 7, 20}), records, zeros(2)}), std::vector<CalibrationRecord>{{3200, {1, 2}, {3, 4}}}},
      {join({u16s({0, 0x1018, 7, 200}), zeros(200)}), std::vector<CalibrationRecord>(10, {0, {0, 0}, {0, 0}})},
      {u16s({0, 0x523D, 3, 1, 0x0102}), Bytes{1, 2}},
  };
  Bytes table;
  for (const auto& [bytes, value] : cases) table = join({table, bytes});
  // Type 11 has no known size, so nothing behind it can be located and the intact entry that
  // follows is lost too. The other ending counts two shorts but holds one. Both must leave the
  // earlier entries as they were.
  const Bytes unknownType = u16s({0, 0x0022, 11, 0, 0, 0x0022, 3, 0});
  const Bytes cutOff = u16s({0, 0x0022, 3, 2, 1});
  for (const Bytes& end : {unknownType, cutOff}) {
    const auto pctg = parseAs<PctgBox>(box("PCTG", {table, end}));
    ASSERT_EQ(pctg->entries.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(pctg->entries[i].value, cases[i].second) << i;
  }
}

TEST_F(BoxFields, TheDigestRunsEightBytesPastTheTagTable) {
  // The digest input is the content "messag" without its box header, plus the 8 bytes "e digest"
  // that lie outside PCDT.
  const Bytes pcdt = box("PCDT", {box("PCTG", {bytesOf("messag")})});
  // MD5 of "message digest", from RFC 1321.
  const auto whole = parseAs<PcdtBox>(join({pcdt, bytesOf("e digest and more")}));
  EXPECT_EQ(Bytes(whole->digest.begin(), whole->digest.end()), u64s({0xF96B697D7CB7938D, 0x525A2F31AAF161D0}));
  // Only 7 bytes follow here, so the digest stays all zero while the box itself is still accepted.
  const auto cut = parseAs<PcdtBox>(join({pcdt, bytesOf("e diges")}));
  EXPECT_EQ(cut->digest, (std::array<uint8_t, 16>{}));
  EXPECT_EQ(typesOf(cut->children), "PCTG");
}

}  // namespace
}  // namespace k7z::test
