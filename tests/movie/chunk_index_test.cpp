/*
 * Checks how samples from movie tables and fragment runs are turned into the chunk list of an mdat
 * box. The helpers build boxes, pad them so that media data always starts at the same byte, and
 * after parseFile the layout string shows the chunks relative to that byte. The tests cover the
 * order of boxes, samples at the edges of the media data or file, damaged runs, a limit on the
 * number of samples, and hint samples with fields of their own.
 */
#include "movie_fixture.h"

namespace k7z::test {
namespace {

// Every file here has its first media data from byte 2000 on.
constexpr uint64_t kData = 2000;

class ChunkIndex : public MovieTest {
 protected:
  static Bytes mdat(size_t size) { return box("mdat", {zeros(size)}); }
  // The free box fills up to byte 1992, and the 8-byte mdat header then brings the data to 2000.
  // The boxes may take at most 1984 bytes, or the unsigned subtraction wraps.
  static Bytes padded(const Bytes& boxes) { return join({boxes, box("free", {zeros(kData - 16 - boxes.size())})}); }
  static Bytes moov(const Track& track, const Bytes& more = {}) { return box("moov", {trakBox(track), more}); }

  // The tfhd flag 1 sets kData as the base, so run offsets count from the first media byte.
  static Bytes moof(uint32_t trackId, Parts runs) {
    return box("moof", {box("traf", {fullBox("tfhd", 1, {u32s({trackId}), u64s({kData})}), join(runs)})});
  }
  // Flags 0x201 mean that a data offset and one size per sample are present.
  static Bytes trun(int32_t offset, const std::vector<uint32_t>& sizes) {
    return fullBox("trun", 0x201,
                   {u32s({static_cast<uint32_t>(sizes.size()), static_cast<uint32_t>(offset)}), u32s(sizes)});
  }
  // Gives track 1 a default sample size, which runs without sizes fall back on.
  static Bytes trex(uint32_t size) { return box("mvex", {fullBox("trex", 0, {u32s({1, 1, 0, size, 0})})}); }

  const std::vector<MdatChunk>& chunks(size_t mdatIndex = 0) {
    return file->findTopLevelBoxes<MdatBox>().at(mdatIndex)->chunks;
  }

  // Each chunk as its offset from kData and its sizes, such as "0:10,20 100:30".
  std::string layout(size_t mdatIndex = 0) {
    std::string text;
    for (const MdatChunk& chunk : chunks(mdatIndex)) {
      // A chunk before kData wraps in the unsigned subtraction, and the cast turns it back into a
      // small negative number such as -8.
      text += (text.empty() ? "" : " ") + std::to_string(static_cast<int64_t>(chunk.offset - kData));
      if (chunk.byteSize) text += '=' + std::to_string(chunk.byteSize);
      for (const MdatSample& sample : chunk.samples) {
        text += (&sample == chunk.samples.data() ? ':' : ',') + std::to_string(sample.size);
      }
    }
    return text;
  }
};

TEST_F(ChunkIndex, MapsSamplesToChunks) {
  const std::vector<uint32_t> sizes = {10, 20, 30, 40, 50};
  // A run names its first chunk and the samples per chunk. In the row that starts at 1991 the mdat
  // spans 1992 to 2400, so the chunks at 1991 and 2400 are dropped but use up samples 10 and 30.
  // With 301 bytes at 2100 the sample would end at 2401, past the file, so its chunk stays empty
  // and the track stops. Uniform sound takes the last listed run that starts at or before the
  // chunk, hence 5 * 4 = 20 twice. At 2300 only 100 bytes remain, or eight samples of 12.
  const std::pair<Track, std::string> cases[] = {
      {{.sizes = sizes, .runs = {{1, 2}, {3, 1}}, .offsets = {2000, 2100, 2200}}, "0:10,20 100:30,40 200:50"},
      {{.sizes = sizes, .runs = {{5, 2}}, .offsets = {2000, 2100}, .wideOffsets = false}, "0:10,20 100:30,40"},
      // The header counts as inside; the end does not. A chunk outside still uses up its samples.
      {{.sizes = sizes, .offsets = {1991, 1992, 2400, 2010}}, "-8:20 10:40"},
      // A track stops at its sample count, and at the first sample past the end of the file.
      {{.sizes = {10, 20, 30}, .runs = {{1, 2}}, .offsets = {2000, 2100, 2200}}, "0:10,20 100:30"},
      {{.sizes = {10, 301, 30}, .offsets = {2000, 2100, 2200}}, "0:10 100"},
      {{.uniformSize = 150, .uniformCount = ~0u, .runs = {{1, 0x7FFFFFFF}}, .offsets = {2000, 2100}}, "0:150,150"},
      {{.sizes = sizes, .runs = {}, .offsets = {2000}}, ""},
      // Sound of one sample size is kept as whole chunks.
      {{.mediaHeader = soundHeader(), .uniformSize = 4, .runs = {{1, 10}, {3, 5}}, .offsets = {2000, 2100, 2200}},
       "0=40 100=40 200=20"},
      {{.mediaHeader = soundHeader(),
        .uniformSize = 4,
        .runs = {{2, 9}, {3, 7}, {2, 5}},
        .offsets = {2000, 2100, 2200}},
       "0 100=20 200=20"},
      {{.mediaHeader = soundHeader(), .uniformSize = 12, .runs = {{1, ~0u}}, .offsets = {2300, 2000}}, "300=96"},
      {{.mediaHeader = soundHeader(), .sizes = {7, 8}, .runs = {{1, 2}}, .offsets = {2000}}, "0:7,8"},
  };
  for (const auto& [track, expected] : cases) {
    ASSERT_TRUE(parseFile(join({padded(moov(track)), mdat(400)}))) << expected;
    EXPECT_EQ(layout(), expected);
  }
  // Uniform sound without runs fails the file, whereas the track without runs above merely lists
  // nothing.
  EXPECT_FALSE(
      parseFile(join({padded(moov({.mediaHeader = soundHeader(), .uniformSize = 4, .runs = {}})), mdat(400)})));
}

TEST_F(ChunkIndex, GivesAMovieTheFirstMediaDataThatHoldsAnyOfIt) {
  // The first data ends at 2100 and the second header takes 8 bytes, so 2108 is the first byte of
  // the second data.
  const Bytes inBoth = moov({.sizes = {10, 20}, .offsets = {2000, 2108}});
  ASSERT_TRUE(parseFile(join({padded(inBoth), mdat(100), mdat(100)})));
  // The movie comes first here and belongs to the first data that holds a chunk of it. Its second
  // chunk is not passed on to the other one.
  EXPECT_EQ(layout(0) + '|' + layout(1), "0:10|");

  ASSERT_TRUE(parseFile(join({padded(moov({.sizes = {20}, .offsets = {2108}})), mdat(100), mdat(100)})));
  EXPECT_EQ(layout(0) + '|' + layout(1), "|108:20");

  ASSERT_TRUE(parseFile(join({padded({}), mdat(100), mdat(100), inBoth, inBoth, box("last")})));
  EXPECT_EQ(typesOf(file->topLevelBoxes()), "free mdat mdat moov moov last");
  // With two movies behind the media data both boxes are filled, and neither lists a chunk twice.
  EXPECT_EQ(layout(0) + '|' + layout(1), "0:10|108:20");
}

TEST_F(ChunkIndex, RefusesMediaDataThatIsCutOff) {
  Bytes bytes = join({padded(moov({.sizes = {10}, .offsets = {2000}})), mdat(100)});
  bytes.pop_back();
  EXPECT_FALSE(parseFile(bytes));
}

TEST_F(ChunkIndex, MapsFragmentRunsToChunks) {
  const Bytes threeOfTheDefault = fullBox("trun", 0, {u32s({3})});
  // Flag 0x10 adds the fragment's own sample size, 6, which wins over the 30 of the trex. The base
  // of 58 and the signed offset of -8 give 50.
  const Bytes ownDefault = box("moof", {box("traf", {fullBox("tfhd", 0x11, {u32s({1}), u64s({kData + 58}), u32s({6})}),
                                                     fullBox("trun", 1, {u32s({2, static_cast<uint32_t>(-8)})})})});
  // A run must start inside the data proper: -1 lies in the mdat header and is dropped, although a
  // movie chunk there would count. Three samples of 30 fit into 100 bytes and a fourth does not,
  // even with more file behind it. The damaged run counts three sizes but has two, which also ends
  // the fragment for the run after it.
  const std::pair<Bytes, std::string> cases[] = {
      {moof(1, {trun(0, {10, 20}), trun(50, {5})}), "0:10,20 50:5"},
      {moof(1, {threeOfTheDefault}), "0:30,30,30"},
      {ownDefault, "50:6,6"},
      {moof(1, {trun(-1, {10}), trun(200, {10}), trun(90, {10})}), "90:10"},
      // A run ends with the media data, whatever it counts.
      {moof(1, {fullBox("trun", 0, {u32s({~0u})})}), "0:30,30,30"},
      {moof(1, {trun(0, {10}), fullBox("trun", 0x200, {u32s({3, 1, 1})}), trun(50, {5})}), "0:10"},
  };
  for (const auto& [fragment, expected] : cases) {
    // Each fragment is tried before and after its media data, and both orders must give the same
    // chunks.
    ASSERT_TRUE(parseFile(join({padded(join({moov({}, trex(30)), fragment})), mdat(100), box("free", {zeros(500)})})));
    EXPECT_EQ(layout(), expected);
    ASSERT_TRUE(parseFile(join({padded(moov({}, trex(30))), mdat(100), fragment, box("last")})));
    EXPECT_EQ(layout(), expected);
    EXPECT_EQ(typesOf(file->topLevelBoxes()), "moov free mdat moof last");
  }

  EXPECT_FALSE(parseFile(join({padded(join({moov({}), moof(7, {trun(0, {10})})})), mdat(100)}))) << "no such track";
  ASSERT_TRUE(parseFile(join({padded(moof(1, {trun(0, {10})})), mdat(100)}))) << "no movie";
  EXPECT_EQ(layout(), "");
}

TEST_F(ChunkIndex, NeverListsMoreSamplesThanTheFileHasBytes) {
  // 150 chunks of 5000 one-byte samples share the same bytes, so each sample lies within the file
  // and only a total can stop the list.
  const Track overlapping{
      .uniformSize = 1, .uniformCount = ~0u, .runs = {{1, 5000}}, .offsets = std::vector<uint64_t>(150, kData)};
  // With no default size the samples are empty and never reach the end of the data, whatever the
  // count.
  const Bytes emptySamples = join({moov({}), moof(1, {fullBox("trun", 0, {u32s({~0u})})})});
  for (const Bytes& boxes : {moov(overlapping), emptySamples}) {
    ASSERT_TRUE(parseFile(join({padded(boxes), mdat(5000)})));
    size_t samples = 0;
    for (const MdatChunk& chunk : chunks()) samples += chunk.samples.size();
    EXPECT_LE(samples, kData + 5000);
  }
}

TEST_F(ChunkIndex, ReadsTheSamplesOfMmtHintTracks) {
  const auto parseHints = [&](const Bytes& entry, const std::vector<uint32_t>& sizes, const Bytes& data) {
    const Track track{.mediaHeader = fullBox("hmhd", 0, {zeros(16)}), .sampleEntry = entry};
    return parseFile(join({padded(join({moov(track), moof(1, {trun(0, sizes)})})), box("mdat", {data})}));
  };

  // The fields take 4 + 1 + 8 + 2 + 8 bytes and the muli box 11, which makes 34. A second sample
  // of 33 is one byte short.
  const Bytes timed = join({u32s({1}), {0xFF}, u32s({2, 3}), {4, 5}, u32s({6, 7}), box("muli", {{0, 0xFC, 0x80}})});
  ASSERT_TRUE(parseHints(box("mmth", {zeros(14), {0x40}}), {34, 33, 1}, join({timed, timed})));
  ASSERT_EQ(layout(), "0:34") << "the second sample is too short for its fields";
  EXPECT_EQ(chunks()[0].samples[0].kind, SAMPLE_KIND_MMT_HINT);
  const MmtHintSample& hint = chunks()[0].mmtHints.at(0);
  // The index byte 0xFF is signed, hence -1. In 0xFC, 0x80 the first six bits give layer 63 and
  // the next three, 001, give temporal id 1.
  EXPECT_EQ(std::tuple(hint.trackReferenceIndex, hint.sampleNumber, hint.dependencyCounter, hint.length,
                       hint.multiLayerInfo->layerId, hint.multiLayerInfo->temporalId),
            std::tuple(-1, 3u, 5, 7u, 63, 1));

  // The 15th byte of the entry chooses the form: with 0x80 a sample is a four-byte sequence number
  // and a two-byte item id. The first sample's last two bytes are skipped.
  ASSERT_TRUE(parseHints(box("mmth", {zeros(14), {0x80}}), {8, 6}, u16s({0, 1, 77, 0, 0, 2, 88})));
  EXPECT_EQ(std::tuple(chunks()[0].mmtHints.at(1).sequenceNumber, chunks()[0].mmtHints[1].itemId), std::tuple(2u, 88));

  ASSERT_TRUE(parseHints(box("rtp ", {zeros(16)}), {2}, zeros(2)));
  EXPECT_EQ(chunks()[0].samples.at(0).kind, SAMPLE_KIND_HINT);
}

}  // namespace
}  // namespace k7z::test
