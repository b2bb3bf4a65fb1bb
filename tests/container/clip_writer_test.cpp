// What hosts cannot ask for or cannot see; tests/exports has the rest.
#include "container/write/clip_writer.h"

#include <bit>

#include "clip_fixture.h"
#include "container/write/segment_file.h"
#include "runtime/numbers.h"
#include "support/clip/byte_writer.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;

// Takes size and codec from the first picture, so the clip needs at least one. Audio, tracks,
// markers and a colour science set are left for the test to add.
ClipFormat formatOf(const ClipDescription& clip) {
  const CodedPicture& picture = clip.pictures[0];
  return {.version = clip.version,
          .codecKind = static_cast<uint32_t>(picture.codec),
          .width = picture.width,
          .height = picture.height,
          .frameRate = {clip.frameRateNumerator, clip.frameRateDenominator}};
}

std::vector<uint32_t> wordsAt(const Bytes& bytes, size_t offset, size_t count) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i < count; ++i) words.push_back(readBigEndian32(&bytes.at(offset + 4 * i)));
  return words;
}

class ClipWriterTest : public ClipTest {
 protected:
  // Of a clip of one frame.
  Bytes fileOf(const ClipDescription& clip) {
    const std::string path = std::to_string(files.paths().size()) + "take.K7Z";
    // The temporary writer is destroyed at the end of this statement, which finishes the file,
    // index and trailer included, before it is read below.
    EXPECT_TRUE(ClipWriter(path, formatOf(clip)).writeVideoFrame({{frameAtom(clip)}}));
    return files.get(path);
  }
};

TEST_F(ClipWriterTest, WithTheSourcesIdsItWritesWhatTheCameraWrote) {
  for (const uint16_t version : {0x50B, 0x601}) {
    ClipDescription clip = noiseClip(version, 3);
    clip.audio = ClipAudio{.samplesPerBlock = 2002};
    clip.tracks = {{.items = {Bytes(9, 1), Bytes(9, 2), Bytes(9, 3)}, .innerHeader = Bytes(32, 7)}};
    clip.pixelMap = ClipPixelMap{.points = {{1, 2}}};
    ClipFormat format = formatOf(clip);
    format.audio = {.channelMask = 0x11, .descriptorFlags = 0x20};
    format.tracks = {{1, 4, fourCC("ET3D")}};
    format.pixelMapAtom = pixelMapAtom(clip);
    format.pixelMapAtom.resize(4096);

    const std::string path = std::to_string(version) + "take.K7Z";
    ClipWriter writer(path, format, {.keepSourceIds = true});
    for (size_t n = 0; n < 3; ++n)
      ASSERT_TRUE(writer.writeVideoFrame({{frameAtom(clip, n)}}) && writer.writeAudioBlock(audioAtom(clip, n)) &&
                  writer.writeTrackItem(trackItemAtom(clip, 0, n)));
    ASSERT_TRUE(writer.close());

    const Bytes written = files.get(path);
    Bytes expected = buildClip(clip)[0].bytes;
    // The writer's header states 24 bytes more than the builder's, so the expected size word is
    // raised before comparing.
    setWord(expected, 0, readBigEndian32(expected.data()) + 24);
    ASSERT_EQ(written.size(), expected.size());
    const auto same = std::mismatch(written.begin(), written.end(), expected.begin()).first - written.begin();
    EXPECT_GE(same, findAtom(expected, "ZII") + 72) << "up to the first size of the first index entry";

    const size_t trailer = written.size() - 4096;
    const auto pageOf = [&](const char* type) { return findAtom(written, type) / 4096; };
    const size_t block = readBigEndian16(&frameAtom(clip, 2)[94]);
    // Adds up 80 fixed bytes, records of 24 bytes for video, 40 for audio and 24 for the track, a
    // two-byte length, and the item block as long as that of the last frame.
    EXPECT_EQ(readBigEndian32(&written[trailer]), 82 + 24 + 40 + 24 + block);
    // Four words complete the fixed part at byte 80, and the records of 6, 10 and 6 words follow.
    // Each gives its index as a page number, then an atom size and a count. An audio block is 128
    // bytes plus 2002 samples of two 4-byte channels, 16144 in all; a track item is 96 + 32 + 9 =
    // 137.
    EXPECT_THAT(wordsAt(written, trailer + 64, 26),
                ElementsAre(0, written.size(), 0, 0x01010101,                                     //
                            fourCC("zvi\1"), pageOf("ZII"), frameAtom(clip, 2).size(), 3, 0, 3,   //
                            fourCC("zva\1"), pageOf("ZIA"), 128 + 2002 * 8, 3, 0, 3, 0, 0, 0, 0,  //
                            fourCC("zvx\1"), pageOf("ZIX"), 96 + 32 + 9, 3, 0, 3));
    EXPECT_THAT(wordsAt(written, findAtom(written, "ZIX") + 64, 1), ElementsAre(0x01010020));
  }
}

TEST_F(ClipWriterTest, AVersion4FileIsRightToTheByte) {
  const ClipFormat format{.version = 0x401,
                          .codecKind = 1,
                          .width = 64,
                          .height = 32,
                          .frameRate = {24000, 1001},
                          .headerWord = 96000,
                          .audio = {.channelMask = 0x101, .sampleRateMultiple = 2, .samplesPerFrame = 4004}};
  {
    // The first frame ends too near a boundary for a padding atom, and the second right on one.
    ClipWriter writer("out/take_001.K7Z", format);
    ASSERT_TRUE(writer.writeVideoFrame({{Bytes(696, 0xEE)}}) && writer.writeAudioBlock(Bytes(36 + 80, 0xAA)) &&
                writer.writeVideoFrame({{Bytes(1024, 0xDD)}}));
  }
  const Bytes file = files.get("out/take_001.K7Z");
  ASSERT_EQ(file.size(), 5688u);

  clip::ByteWriter out;
  // Bytes 20 to 51 are copied from the written file, so they match whatever they hold; every other
  // byte is checked.
  out.u32(324).text("ZAV1").u16(0xEEEE).text("Z1").u32(96000).u32(1).bytes(std::span(file).subspan(20, 32));
  out.u32(64).u32(32).u32(24000).u16(1001).u8(2).text("take_001.K7Z").padTo(324);
  out.u32(696).text("ZAVV").u32(0).u32(1).u32(0xEEEE0000).u32(0).bytes(Bytes(696 - 24, 0xEE));
  // The frame ends at 1020. Only 4 bytes remain before 1024, and an atom needs 8 for its size and
  // type, so the padding runs on to 1536.
  out.u32(516).text("ZPAD").padTo(1536);
  out.u32(116).text("ZAVA").u32(4004).u32(0xAAAAAAAA).u32(20).u32(1).u32(0xAAAAAAAA).u32(0xAAAA00AA).u32(0);
  out.bytes(Bytes(80, 0xAA)).u32(396).text("ZPAD").padTo(2048);
  // The time is one frame of 4004 plus the sound in between: 80 bytes are ten samples of two
  // 4-byte channels, doubled by sampleRateMultiple.
  out.u32(1024).text("ZAVV").u32(4004 + 10 * 2).u32(2).u32(0xDDDD0000).u32(0).bytes(Bytes(1024 - 24, 0xDD));
  // The frame ends at 3072, itself a boundary, and a whole 512-byte padding atom still follows.
  out.u32(512).text("ZPAD").padTo(3584);
  out.u32(512).text("ZVVO").u32(324).u32(2048).padTo(4096).u32(512).text("ZVVS").u32(696).u32(1024).padTo(4608);
  out.u32(512).text("ZVAO").u32(1536).padTo(5120).u32(512).text("ZVAS").u32(116).padTo(5632);
  // Holds the positions of the four tables, the counts of frames and audio blocks, the file size,
  // and the largest video and audio atoms.
  out.u32(56).text("ZAOB").u32(3584).u32(4096).u32(4608).u32(5120).u32(2).u32(1).u32(5688).u32(1024).u32(116);
  const Bytes expected = out.padTo(5688).take();
  EXPECT_EQ(std::ranges::mismatch(file, expected).in1 - file.begin(), std::ssize(file));
}

TEST_F(ClipWriterTest, AColorScienceSetReplacesItsItemsAndMovesThePicture) {
  ClipDescription take = noiseClip(0x50B, 1);
  // Of these, items 59 and 25 are kept. The colour science set brings its own 0x4084, so 436 takes
  // the place of the 1 given here, and the set's items go behind the kept ones.
  take.editTags = [](ClipTags& tags, size_t, int) { tags = ClipTags().u16(59, 1600).raw(0x4084, {0, 1}).u8(25, 'A'); };
  const Bytes frame = frameAtom(take);
  ClipFormat format = formatOf(take);
  format.colorScienceSet = findColorScienceSet(105);
  ASSERT_TRUE(ClipWriter("take.K7Z", format).writeVideoFrame({{frame}}));

  clip::ByteWriter block;
  // An item's length counts its own two bytes and the two of its tag: 6 for a two-byte value, 5
  // for a single byte, 184 for 45 words. The lengths add up to the 227 stated below, which leaves
  // out that number's own two bytes.
  block.u16(6).u16(0x4000 | 59).u16(1600).u16(5).u16(0x3000 | 25).u8('A');
  block.u16(8).u16(0x6048).u32(21).u16(6).u16(0x4084).u16(436).u16(6).u16(0x408F).u16(40).u16(184).u16(0x208B);
  for (const uint32_t word : std::bit_cast<std::array<uint32_t, 45>>(format.colorScienceSet->calibration))
    block.u32(word);
  const Bytes items = block.u16(12).u16(0x1096).text("STANDARD").take();
  const Bytes stated = clip::ByteWriter().u16(227).bytes(items).take();

  const Bytes file = files.get("take.K7Z");
  const auto bytesAt = [&](size_t offset, size_t size) { return Bytes(&file.at(offset), &file.at(offset + size)); };
  // In the header, the frame and the trailer.
  for (const size_t offset : {size_t{68 + 24}, size_t{4096 + 94}, file.size() - 4096 + 80 + 24})
    EXPECT_EQ(bytesAt(offset, stated.size()), stated) << offset;

  // With its padding the block has grown from 32 bytes to 256.
  const size_t size = frame.size() + 256 - 32;
  // Items are padded to a multiple of 32: 17 bytes became 32 in the source, and 227 become 256
  // here.
  EXPECT_EQ(readBigEndian32(&file[4096]), size);
  EXPECT_EQ(readBigEndian32(&file[findAtom(file, "ZII") + 76]), size);
  // The old items filled bytes 96 to 127 of the frame, so everything from 128 on must come through
  // unchanged behind the larger block.
  EXPECT_EQ(bytesAt(4096 + 96 + 256, frame.size() - 128), Bytes(frame.begin() + 128, frame.end()));
}

TEST_F(ClipWriterTest, IndexEntriesSayWhatSmallerPicturesNeed) {
  // Checked against where the builder put the components.
  const auto startOf = [](const ClipDescription& clip, size_t component) {
    const Bytes atom = frameAtom(clip);
    const Bytes& data = clip.pictures[0].tiles[0].components[component].data;
    // Relies on the component's noise occurring nowhere earlier in the atom. A search that finds
    // nothing gives the atom's size.
    return std::search(atom.begin(), atom.end(), data.begin(), data.end()) - atom.begin();
  };
  const auto entryOf = [&](const ClipDescription& clip) {
    const Bytes file = fileOf(clip);
    const size_t index = findAtom(file, "ZII");
    // Byte 64 of the index says how many sizes an entry has, and they start at byte 72.
    return wordsAt(file, index + 72, file[index + 64]);
  };

  for (const int format : {3, 4, 8, 32}) {
    ClipDescription clip{.pictures = {noisePicture(PictureCodec::Jpeg2000, 1, 300, 2)}, .version = 0x601};
    clip.pictures[0].format = format;
    clip.pictures[0].extended = format != 3;
    EXPECT_THAT(entryOf(clip), ElementsAre(startOf(clip, 3), frameAtom(clip).size())) << format;
    // Without this item the first size reaches to where component 3 of the first tile begins; with
    // it, component 1 is already far enough.
    clip.tags.raw(0x5043, {7});
    EXPECT_THAT(entryOf(clip), ElementsAre(startOf(clip, 1), frameAtom(clip).size())) << format;
  }

  // Room for check words is counted even where two tiles of four components have none.
  ClipDescription unchecked{.pictures = {noisePicture(PictureCodec::Jpeg2000, 1, 300, 2)}, .version = 0x50B};
  unchecked.pictures[0].format = 8;
  unchecked.pictures[0].extended = false;
  // Two tiles of four components at 24 bytes each add 192.
  EXPECT_THAT(entryOf(unchecked), ElementsAre(startOf(unchecked, 3) + 2 * 4 * 24, frameAtom(unchecked).size()));

  ClipDescription wavelet = noiseClip(0x601, 1, PictureCodec::Wavelet);
  wavelet.pictures[0].interPlaneMode = 0;
  // The sizes are running sums of the chunk lengths: 1, 3, 7, 15. The fifth length runs past the
  // atom, so that size and the one after it are held to the atom's size instead of wrapping round.
  wavelet.pictures[0].tiles[0].components[0].chunkLengths = {1, 2, 4, 8, 0xFFFFFFFF, 32};
  const auto start = startOf(wavelet, 0);
  const size_t size = frameAtom(wavelet).size();
  EXPECT_THAT(entryOf(wavelet), ElementsAre(start + 1, start + 3, start + 7, start + 15, size, size));
}

TEST_F(ClipWriterTest, NewTimecodesGoWhereTheyAreRead) {
  for (const bool newerItems : {false, true}) {
    ClipDescription clip = noiseClip(0x50B, 1);
    // One text is 11 bytes long and the other 12, with its closing zero. The new timecodes must
    // replace both.
    if (newerItems) clip.tags.text(173, "01:00:00:00").text(174, std::string_view("02:00:00:00", 12));
    const std::string path = newerItems ? "newer.K7Z" : "older.K7Z";
    ASSERT_TRUE(
        ClipWriter(path, formatOf(clip))
            .writeVideoFrame(
                {.first = {frameAtom(clip)}, .absoluteTimecode = "11:11:11:11", .edgeTimecode = "22:22:22:22"}));
    ASSERT_EQ(open(path), OPEN_OK);
    EXPECT_EQ(set.absoluteTimecode(1), "11:11:11:11");
    EXPECT_EQ(set.edgeTimecode(1), "22:22:22:22");
  }
}

TEST_F(ClipWriterTest, TheLargestHeaderAndTrailerStillOpenByIndex) {
  const ScopedFlag neverScan(FLAG_INDEX_MODE, 2);
  ClipDescription clip = noiseClip(0x50B, 1);
  // What remains for the value of one more item, whose own length and tag take the last 4 bytes. A
  // value one byte longer must be refused, and canBeginWith must foretell both outcomes.
  const size_t room = 4096 - 94 - 24 - 20 - readBigEndian16(&frameAtom(clip)[94]) - 4;
  ClipFormat format = formatOf(clip);
  format.audio = {.channelMask = 0x11, .descriptorFlags = 0x20};
  for (const size_t excess : {1, 0}) {
    clip.tags.raw(0x7FE, Bytes(room + excess));
    ClipWriter writer("take.K7Z", format);
    EXPECT_EQ(writer.canBeginWith({{frameAtom(clip)}}), excess == 0);
    const FrameWrite written = writer.writeVideoFrame({{frameAtom(clip)}});
    EXPECT_EQ(written.stored, excess == 0);
    EXPECT_EQ(written.refused, excess != 0);  // the frame, not the file
  }
  EXPECT_EQ(open("take.K7Z"), OPEN_OK);
}

TEST_F(ClipWriterTest, AShortenedAudioBlockStatesItsNewLength) {
  for (const uint16_t version : {0x401, 0x50B}) {
    ClipDescription clip = noiseClip(version, 1);
    clip.audio = ClipAudio{};
    ClipFormat format = formatOf(clip);
    format.audio = {.channelMask = 0x11, .descriptorFlags = 0x20};
    const std::string path = std::to_string(version) + "take.K7Z";
    ClipWriter writer(path, format);
    // The 20 is a count and not an end, which would leave only 10 samples after position 10.
    ASSERT_TRUE(writer.writeVideoFrame({{frameAtom(clip)}}) && writer.writeAudioBlock(audioAtom(clip, 0), {10, 20}));
    // Read while the writer is still open, so the new length must be in the file as soon as the
    // block is.
    const Bytes file = files.get(path);
    const size_t count = version < 0x500 ? findAtom(file, "ZAVA") + 16 : findAtom(file, "ZVA") + 96;
    EXPECT_EQ(readBigEndian32(&file[count]), 20u);
  }
}

TEST_F(ClipWriterTest, SoundMayPassTheLimitAndADroppedFrameMayBeginASegment) {
  ClipDescription clip = noiseClip(0x50B, 2);
  clip.audio = ClipAudio{.samplesPerBlock = 4004};
  clip.droppedFrames = {1};
  ClipFormat format = formatOf(clip);
  format.audio = {.channelMask = 0x11, .descriptorFlags = 0x20};
  format.markers = {{.frame = 300, .groupAndKind = 1}};
  Bytes large = frameAtom(clip);
  large.resize(16 << 20);
  {
    ClipWriter writer("take_998.K7Z", format, {.startAtPathNumber = true});
    // Since 256 frames of 16 MiB make exactly 4 GiB, the last one below gives up 7 pages of 4096
    // bytes to the other atoms, and the segment is then full.
    for (int n = 0; n < 255; ++n) ASSERT_TRUE(writer.writeVideoFrame({{large}}));
    // As much as still fits beside the header, the markers, the index and the trailer.
    ASSERT_TRUE(writer.writeVideoFrame({{ByteSpan(large).first(large.size() - 7 * 4096)}}));
    // Still goes into segment 998, although nothing more fits under the limit. The dropped frame
    // after it opens 999.
    ASSERT_TRUE(writer.writeAudioBlock(audioAtom(clip, 0)));
    ASSERT_TRUE(writer.writeVideoFrame({{frameAtom(clip, 1), true}}));
    for (int n = 0; n < 255; ++n) ASSERT_TRUE(writer.writeVideoFrame({{large}}));
    // There is no segment 1000, and no way back either.
    EXPECT_FALSE(writer.writeVideoFrame({{large}}));
    EXPECT_FALSE(writer.writeVideoFrame({{frameAtom(clip)}}));
  }
  EXPECT_THAT(files.paths(), ElementsAre("take_998.K7Z", "take_999.K7Z"));
  const ScopedFlag neverScan(FLAG_INDEX_MODE, 2);
  ASSERT_EQ(open("take_999.K7Z"), OPEN_OK);
  EXPECT_EQ(set.segmentName(0)->audioBlockCount, 1u);
  // Counts the dropped frame along with the 255 large ones.
  EXPECT_EQ(set.segmentName(1)->videoFrameCount, 256u);
  EXPECT_EQ(store.getInt("dropped_frame_count"), 1u);
  EXPECT_EQ(set.trackItemCount(0), 1u);
}

TEST_F(ClipWriterTest, ADctSegmentEndsAfterSoundWhenTheNextStretchMightNotFit) {
  ClipDescription clip = noiseClip(0x601, 1, PictureCodec::Dct);
  clip.audio = ClipAudio{};
  ClipFormat format = formatOf(clip);
  format.audio = {.channelMask = 0x11, .descriptorFlags = 0x20};
  Bytes large = frameAtom(clip);
  large.resize(16 << 20);
  ClipWriter writer("take_1.K7Z", format);
  // Sound comes after every 50 frames. At 150 the next stretch is reckoned as 62.5 frames, and
  // 212.5 still fit; at 200 the sum would be 262.5, so frame 201 goes to a new segment.
  for (int n = 1; n <= 201; ++n)
    ASSERT_TRUE(writer.writeVideoFrame({{large}}) && (n % 50 != 0 || writer.writeAudioBlock(audioAtom(clip, 0))));
  ASSERT_TRUE(writer.close());
  ASSERT_EQ(open("take_1.K7Z"), OPEN_OK);
  EXPECT_EQ(set.segmentName(0)->videoFrameCount, 200u);  // There is room for 255, but not for 200 + 50 x 1.25.
}

// A disk that fills up in the middle of a write.
struct FillingDisk final : IoInterface {
  uint64_t open(const char*, uint32_t mode) override { return mode == IO_MODE_WRITE; }
  uint64_t size(uint64_t) override { return knowsSize ? bytes.size() : 0; }
  void close(uint64_t) override {}
  ApiBool read(void*, uint64_t, uint64_t, uint64_t) override { return false; }
  ApiBool makeDirectory(const char*) override { return true; }
  ApiBool write(const void* buffer, uint64_t length, uint64_t) override {
    // The subtraction cannot wrap, because bytes never grows past the capacity and the test only
    // raises it. Whatever fits is kept even though the write reports failure, which leaves a torn
    // atom behind.
    const uint64_t taken = std::min(length, capacity - bytes.size());
    std::copy_n(static_cast<const uint8_t*>(buffer), taken, back_inserter(bytes));
    return taken == length;
  }

  Bytes bytes;
  uint64_t capacity = 5000;
  bool knowsSize = true;
};

TEST_F(ClipWriterTest, AnAtomNeverStartsInsideATornOne) {
  for (const bool knowsSize : {true, false}) {
    FillingDisk disk;
    disk.knowsSize = knowsSize;
    installIoInterface(&disk);
    SegmentFile file;
    ASSERT_EQ(file.create("take"), CREATE_OK);
    EXPECT_EQ(file.appendAligned(Bytes(10, 1)), 0u);
    // Starts at 4096, so only 904 of its 5000 bytes reach the disk.
    EXPECT_FALSE(file.appendAligned(Bytes(5000, 2)));
    EXPECT_FALSE(file.appendAligned(Bytes(10, 3)));
    disk.capacity = 1 << 20;
    // The torn atom would have ended at 4096 + 5000 = 9096, so the next one goes to 12288 and not
    // to 8192, which lies inside it. When the disk reports no size, the file takes no further atom
    // even with room again, and the bytes stay at 5000.
    EXPECT_EQ(file.appendAligned(Bytes(10, 4)), knowsSize ? std::optional<uint64_t>(3 * 4096) : std::nullopt);
    EXPECT_EQ(std::ranges::find(disk.bytes, 4) - disk.bytes.begin(), knowsSize ? 3 * 4096 : 5000);
  }
}

}  // namespace
}  // namespace k7z::test
