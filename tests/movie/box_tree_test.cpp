/*
 * Parses small hand-made files and checks which boxes end up in the tree. Helpers lay out the
 * bytes, parseFile or parseAs reads them, and typesOf turns a list of boxes into a string to
 * compare. The cases are about limits: where a list of children stops, how deep nesting goes,
 * where the next box starts after unread or damaged content, and when a parent fails along with
 * its child.
 */
#include "movie/boxes/media_boxes.h"
#include "movie/boxes/movie_boxes.h"
#include "movie/boxes/sample_entries.h"
#include "movie/boxes/sample_tables.h"
#include "movie_fixture.h"

namespace k7z::test {
namespace {

using BoxTree = MovieTest;

// Writes only the eight header bytes, so the size can claim more or less than what follows.
Bytes header(std::string_view type, uint32_t size) { return join({u32s({size}), bytesOf(type)}); }

TEST_F(BoxTree, ChildrenEndAtTheFirstThingThatIsNoBox) {
  // Sizes 7 and 15 are smaller than the headers that carry them, and seven zeros are too few for a
  // header. The size of 100 would fit into the file thanks to the 200 zeros at its end, so only
  // the parent can rule it out.
  const Bytes cases[] = {
      header("next", 0),
      header("next", 7),
      longHeader("next", 15),
      longHeader("next", ~uint64_t{0} - 7),  // its end wraps
      header("ne\x80t", 8),
      header("next", 100),  // larger than its parent
      zeros(7),
  };
  for (const Bytes& rest : cases) {
    ASSERT_TRUE(parseFile(join({box("outr", {box("good"), rest}), box("last"), zeros(200)})));
    // The parent's own size still leads to "last", whatever stopped its children. The zeros after
    // it end the top level without failing the file.
    EXPECT_EQ(typesOf(file->topLevelBoxes()), "outr last");
    EXPECT_EQ(typesOf(file->topLevelBoxes()[0]->children), "good");
  }
  // At the start of a file the same header is an error, because no box has come before it.
  EXPECT_FALSE(parseFile(cases[4]));
}

TEST_F(BoxTree, NestingIsFollowedToDepth32) {
  constexpr uint32_t kLevels = 200000;
  Bytes nest;
  // Level n spans 8 * n bytes, its own header and everything inside it, so the largest size has to
  // be written first.
  for (uint32_t level = kLevels; level > 0; --level) {
    for (const uint8_t byte : header("nest", 8 * level)) nest.push_back(byte);
  }
  ASSERT_TRUE(parseFile(join({nest, box("last")})));
  ASSERT_EQ(typesOf(file->topLevelBoxes()), "nest last");
  int depth = 0;
  // The top-level box counts as the first of the 32. Without the limit, a recursive parser would
  // need 200000 nested calls here.
  for (const Box* level = file->topLevelBoxes()[0].get(); level; level = level->findChild<Box>()) ++depth;
  EXPECT_EQ(depth, 32);
}

TEST_F(BoxTree, BoxesOverFourGiBArePassedWithoutReadingThem) {
  // Cut to 32 bits this size would be 16, a box with nothing but its long header, and "last" would
  // not be found.
  constexpr uint64_t kSize = (uint64_t{1} << 32) + 16;
  files.put(kPath, longHeader("free", kSize));
  files.putAt(kPath, kSize, box("last"));
  ASSERT_TRUE(file->open(kPath) && file->parseTopLevel());
  ASSERT_EQ(typesOf(file->topLevelBoxes()), "free last");
  EXPECT_EQ(file->topLevelBoxes()[0]->headerLength, 16);
  EXPECT_LT(files.bytesRead, 1u << 20);
}

TEST_F(BoxTree, UnreadBytesDoNotShiftTheNextHeader) {
  // Version 0 has a four-byte time, which leaves three bytes unread. The next header must be
  // looked for at the end of the box, not where reading stopped.
  const Bytes tfdt = fullBox("tfdt", 0, {zeros(4 + 3)});
  ASSERT_TRUE(parseFile(
      join({box("ftyp", {bytesOf("pevr"), u32s({7}), bytesOf("isom"), zeros(2)}), fullBox("sidx", 0, {zeros(20 + 5)}),
            box("moof", {box("traf", {tfdt, fullBox("trun", 0, {u32s({0})})})}), box("last")})));
  ASSERT_EQ(typesOf(file->topLevelBoxes()), "ftyp sidx moof last");
  EXPECT_EQ(typesOf(file->topLevelBoxes()[2]->children.at(0)->children), "tfdt trun");
  const FtypBox& ftyp = *file->findTopLevelBoxes<FtypBox>().at(0);
  EXPECT_EQ(ftyp.minorVersion, 7u);
  EXPECT_THAT(ftyp.compatibleBrands, ElementsAre(fourCC("isom")));
}

TEST_F(BoxTree, EachContainerTreatsADamagedChildInItsOwnWay) {
  // The empty tkhd cannot be read. A moov keeps the damaged track with the children read before it
  // and goes on to the next box, while the same track parsed by itself fails.
  const Bytes damagedTrack = box("trak", {box("edts"), box("tkhd"), box("mdia")});
  const auto moov = parseAs<MoovBox>(box("moov", {damagedTrack, box("mvhd"), trakBox({.id = 5})}));
  ASSERT_TRUE(moov);
  EXPECT_EQ(typesOf(moov->children), "trak mvhd trak");
  EXPECT_EQ(typesOf(moov->children[0]->children), "edts");
  EXPECT_EQ(moov->findTrackByKind(MEDIA_KIND_NONE), moov->children[0].get());
  EXPECT_EQ(moov->findTrackByKind(MEDIA_KIND_VIDEO), moov->findTrackById(5));
  EXPECT_FALSE(parseAs<TrakBox>(damagedTrack));

  // The vmhd has no fields, so minf stops there and keeps what it has. The sound header behind it
  // is not reached and the kind stays that of hmhd.
  const auto minf = parseAs<MinfBox>(
      box("minf", {fullBox("nmhd", 0), fullBox("hmhd", 0, {zeros(16)}), fullBox("vmhd", 0), soundHeader()}));
  ASSERT_TRUE(minf);
  EXPECT_EQ(typesOf(minf->children), "nmhd hmhd");
  EXPECT_EQ(minf->kind, MEDIA_KIND_HINT);

  // This child lacks even the version and flags, and a dref fails as a whole for it.
  EXPECT_FALSE(parseAs<DrefBox>(fullBox("dref", 0, {u32s({1}), box("what")})));
}

TEST_F(BoxTree, AChildMayPassTheEndOfItsParent) {
  Bytes moov = box("moov", {box("udta", {zeros(12)})});
  // The moov now claims 24 bytes while its udta of 20 ends at 28. Reading has to go on from 28,
  // since the four zeros at 24 would look like a box of size 0.
  moov[3] -= 4;
  ASSERT_TRUE(parseFile(join({moov, box("last")})));
  EXPECT_EQ(typesOf(file->topLevelBoxes()), "moov last");
  EXPECT_EQ(typesOf(file->topLevelBoxes()[0]->children), "udta");
}

TEST_F(BoxTree, TablesWhoseEntriesDoNotFitFail) {
  const Bytes before = fullBox("stss", 0, {u32s({0})});
  // The 24 bytes hold six four-byte entries, so 7 is the first count that does not fit. The other
  // two give byte sizes beyond 32 bits. The zeros after each table make sure that the file is long
  // enough and only the end of the box stands in the way.
  for (const uint32_t count : {7u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    for (const std::string_view type : {"stsd", "stts", "ctts", "stss", "stsz", "stsc", "stco", "co64"}) {
      const Bytes table = fullBox(type, 0, {zeros(type == "stsz" ? 4 : 0), u32s({count}), zeros(24)});
      const auto stbl = parseAs<StblBox>(box("stbl", {before, table, box("free", {zeros(200)})}));
      EXPECT_EQ(typesOf(stbl->children), "stss") << type << ' ' << count;
    }
    EXPECT_FALSE(parseAs<ElstBox>(join({fullBox("elst", 0, {u32s({count}), zeros(24)}), zeros(200)})));
  }
}

TEST_F(BoxTree, HeadersHaveWideTimesOnlyInVersion1) {
  const Bytes tail =
      join({zeros(8), u16s({0xFFFF, 2, 0x100, 0}), zeros(36), u32s({1920u << 16 | 0x8000, 1080u << 16})});
  const auto wide = parseAs<TkhdBox>(fullBox("tkhd", 1 << 24, {u64s({1, 2}), u32s({9, 0}), u64s({1ull << 40}), tail}));
  // Version 2 is read with narrow times, so 0xFFFFFFFF stays a plain 32-bit duration.
  const auto narrow = parseAs<TkhdBox>(fullBox("tkhd", 2 << 24, {u32s({1, 2, 9, 0, 0xFFFFFFFF}), tail}));
  EXPECT_EQ(wide->duration, 1ull << 40);
  EXPECT_EQ(narrow->duration, 0xFFFFFFFFu);
  for (const TkhdBox* tkhd : {wide.get(), narrow.get()}) {
    // Width and height are 16.16 fixed point: 0x8000 is half of 65536, which gives 1920.5.
    EXPECT_EQ(std::tuple(tkhd->trackId, tkhd->layer, tkhd->width, tkhd->height), std::tuple(9u, -1, 1920.5, 1080.0));
  }

  const auto mdhd =
      parseAs<MdhdBox>(fullBox("mdhd", 1 << 24, {u64s({1, 2}), u32s({600}), u64s({3}), u16s({0x95C7, 4})}));
  EXPECT_EQ(std::tuple(mdhd->times.timescale, mdhd->times.duration, mdhd->language), std::tuple(600u, 3u, "eng"));
}

TEST_F(BoxTree, DataReferencesKeepTheirTextsAndObeyTheirCount) {
  using namespace std::string_view_literals;
  // The count is 5, so the sixth box is left out. The sv suffix keeps the bytes after an embedded
  // zero, which a plain literal would lose on conversion. Each text ends at a zero or at the end
  // of its box.
  const auto dref = parseAs<DrefBox>(
      fullBox("dref", 0,
              {u32s({5}), fullBox("url ", 1, {bytesOf("here")}), fullBox("urn ", 0, {bytesOf("name\0place\0x"sv)}),
               fullBox("urn ", 0, {bytesOf("alone")}), fullBox("alis", 0, {bytesOf("ab\0c"sv)}), fullBox("what", 0),
               fullBox("url ", 0)}));
  ASSERT_EQ(typesOf(dref->children), "url  urn  urn  alis what");
  const auto urns = dref->findChildren<UrnBox>();
  EXPECT_EQ(dref->findChild<UrlBox>()->location, "here");
  EXPECT_EQ(urns[0]->name + '|' + urns[0]->location, "name|place");
  EXPECT_EQ(urns[1]->name + '|' + urns[1]->location, "alone|");
  EXPECT_EQ(dref->findChild<AlisBox>()->aliasData, "ab");
}

}  // namespace
}  // namespace k7z::test
