// Dropped frames, recordings that were cut off, and files whose indexes or headers lie.
#include <random>

#include "clip_fixture.h"
#include "container/frame/frame_visitor.h"

namespace k7z::test {
namespace {

// From the start of an index atom.
constexpr size_t kFirstEntry = 8 + 60;

// Builds four frames with as many extras as the version is given here: audio above 0x205, one
// track of two items from 0x500, and a second picture stream and a pixel map for 0x602 alone. The
// 250 audio samples fall into blocks of 100, 100 and 50, on which the audio totals below rest.
ClipDescription clipWithEverything(uint16_t version) {
  ClipDescription clip = noiseClip(version, 4, version == 0x602 ? PictureCodec::Wavelet : PictureCodec::Jpeg2000);
  if (version > 0x205) clip.audio = ClipAudio{.channels = 1, .samplesPerBlock = 100, .sampleCount = 250};
  if (version >= 0x500) clip.tracks = {{.items = {Bytes(20, 1), Bytes(30, 2)}, .innerHeader = Bytes(8)}};
  if (version == 0x602) clip.secondPictures = clip.pictures;
  if (version == 0x602) clip.pixelMap = ClipPixelMap{.points = {{1, 2}}};
  return clip;
}

TEST_F(ClipTest, DroppedFramesKeepTheirPlace) {
  ClipDescription clip = noiseClip(0x50B, 5);
  clip.droppedFrames = {1, 3};
  Bytes file = buildClip(clip)[0].bytes;
  // The camera's other way to say so: a first size of 64 and a last of 0.
  setWord(file, findAtom(file, "ZII") + kFirstEntry + 12 + 4, 64);
  setWord(file, findAtom(file, "ZII") + kFirstEntry + 12 + 8, 0);
  for (const int indexMode : {1, 2}) {
    const ScopedFlag flag(FLAG_INDEX_MODE, indexMode);
    ASSERT_EQ(openBytes(file), OPEN_OK);
    EXPECT_EQ(store.getInt("dropped_frame_count"), 2u);
    // The size is 64 with the top bit set, 0x80000000 + 0x40, whether the index or a scan supplied
    // it. The next check shows that this huge number does not count as a size when the buffer is
    // measured.
    EXPECT_EQ(set.frameLocation(0, VideoStream::A, 1)->size, 0x80000040);
    EXPECT_EQ(set.videoBufferSize(), (1u << 20) + 4096);
    for (uint64_t n = 1; n <= 5; ++n) EXPECT_EQ(codecInput(n).empty(), n % 2 == 0) << n;
  }
}

TEST_F(ClipTest, AScanDropsAFinalFrameButNotOneThatSomethingFollows) {
  ClipDescription clip = noiseClip(0x601, 3);
  clip.finished = false;
  ASSERT_EQ(open(clip), OPEN_OK);
  EXPECT_EQ(set.videoFrameCount(), 2u);
  // The third frame counts once an atom comes after it; at the very end of the file nothing shows
  // that it was written whole.
  clip.audio = ClipAudio{};
  ASSERT_EQ(open(clip), OPEN_OK);
  EXPECT_EQ(set.videoFrameCount(), 3u);

  const ScopedFlag neverScan(FLAG_INDEX_MODE, 2);
  EXPECT_EQ(open(clip), OPEN_BAD_FILE);
}

TEST_F(ClipTest, AScanRefusesAtomsThatContradictEachOther) {
  const ScopedFlag alwaysScan(FLAG_INDEX_MODE, 1);
  const BuiltSegment sound = buildClip(clipWithEverything(0x601))[0];
  Bytes file = sound.bytes;
  file[sound.frames[2].offset + 7] = 3;
  EXPECT_EQ(openBytes(file), OPEN_BAD_FILE);

  file = sound.bytes;
  // The item was built with 30 bytes. A stated size of 32 is still accepted and 33 is not, so the
  // two cases stand on either side of the limit.
  for (const auto& [innerSize, result] : {std::pair{32, OPEN_OK}, {33, OPEN_BAD_FILE}}) {
    file[sound.trackItems[0][1].offset + 95] = static_cast<uint8_t>(innerSize);
    EXPECT_EQ(openBytes(file), result);
  }
}

TEST_F(ClipTest, AnUnusableTrailerOrIndexFallsBackToAScan) {
  struct Case {
    uint16_t version;
    const char* atom;
    size_t offset;
    uint32_t value;
  };
  // Offsets count from the start of the atom, so 0 replaces its size and 4 its type. A zero at
  // offset 4 wipes the type out, and the atom can no longer be recognised.
  const Case cases[] = {
      {0x205, "ZAOB", 16, 100},         // a file length that leaves no room for the index
      {0x205, "ZAOB", 8, 2049},         // too many frames
      {0x205, "ZAVI", 4, 0},            //
      {0x400, "ZVVS", 0, 1024},         // tables of different lengths
      {0x400, "ZAOB", 20, 0x7FFFFFFF},  // audio sizes beyond the end
      {0x50B, "ZAOB", 4, 0x5A414F53},   // the trailer type of an older version
      {0x50B, "ZAOB", 76, 0x01FFFF01},  // more entries than the trailer holds
      {0x50B, "ZIA", 4, 0},             //
      {0x601, "ZII", 64, 0},            // no sizes in its entries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << ' ' << c.atom << ' ' << c.offset);
    const ClipDescription clip = clipWithEverything(c.version);
    Bytes file = buildClip(clip)[0].bytes;
    setWord(file, findAtom(file, c.atom) + c.offset, c.value);
    ASSERT_EQ(openBytes(file), OPEN_OK);
    EXPECT_EQ(set.videoFrameCount(), 4u);
    EXPECT_EQ(rawFrame(4), payloadOf(frameAtom(clip, 3)));
    // The same bytes must fail once scanning is ruled out, which proves that the open above did
    // not simply get by with the damaged index.
    const ScopedFlag neverScan(FLAG_INDEX_MODE, 2);
    EXPECT_EQ(openBytes(file), OPEN_BAD_FILE);
  }
}

TEST_F(ClipTest, CountsAndSizesAreLimitedByTheIndexAndTheFile) {
  const ClipDescription clip = clipWithEverything(0x50B);
  Bytes file = buildClip(clip)[0].bytes;
  const size_t trailerEntries = findAtom(file, "ZAOB") + 8 + 72;
  // The counts lie 12 bytes into each of these three trailer entries and now claim over four
  // billion, so the numbers expected below have to come from elsewhere.
  for (const size_t entry : {0, 24, 64}) setWord(file, trailerEntries + entry + 12, 0xFFFFFFFF);
  setWord(file, findAtom(file, "ZII") + kFirstEntry + 12 + 8, 0x7FFFFFFF);
  setWord(file, findAtom(file, "ZIA") + kFirstEntry + 16 + 4, 100);  // less than a block header
  setWord(file, findAtom(file, "ZIX") + kFirstEntry + 4, 90);
  ASSERT_EQ(openBytes(file), OPEN_OK);

  EXPECT_EQ(set.videoFrameCount(), 4u);
  EXPECT_EQ(set.readBufferSize(), (1u << 20) + 4096);
  EXPECT_TRUE(rawFrame(2).empty());
  EXPECT_EQ(rawFrame(3), payloadOf(frameAtom(clip, 2)));
  EXPECT_EQ(set.audioBlockCount(), 3u);
  // Audio index entries take 8 bytes, so offset 16 above spoiled the third block, the one with the
  // last 50 samples. Asking for 250 samples from the start yields 100 + 100 = 200.
  expectAudio(0, 250, 200, 1);
  Bytes buffer(1000);
  EXPECT_EQ(set.readAudioBlock(3, buffer), 0u);
  EXPECT_EQ(set.trackItemCount(0), 2u);
  EXPECT_EQ(set.readTrackItem(0, 1, buffer), 0u);

  // The trailer may lower a count although it cannot raise one: 3 hides the fourth frame, and 0
  // leaves nothing to open.
  setWord(file, trailerEntries + 12, 3);
  ASSERT_EQ(openBytes(file), OPEN_OK);
  EXPECT_EQ(set.videoFrameCount(), 3u);
  setWord(file, trailerEntries + 12, 0);
  EXPECT_EQ(openBytes(file), OPEN_BAD_FILE);
}

TEST_F(ClipTest, ATrackIndexCannotMultiplyAnItem) {
  ClipDescription clip = noiseClip(0x50B, 1);
  clip.tracks = {{.items = std::vector(20, Bytes(4))}};
  clip.tracks[0].items[0].resize(100000);
  Bytes file = buildClip(clip)[0].bytes;
  uint8_t* const entries = &file[findAtom(file, "ZIX") + kFirstEntry];
  // All twenty entries now name the first item, the one of 100000 bytes. Reading each in full
  // would return 2,000,000 bytes, which the upper bound below rules out, while the lower bound
  // keeps the real item readable.
  for (size_t entry = 1; entry < 20; ++entry) std::copy_n(entries, 8, entries + 8 * entry);
  ASSERT_EQ(openBytes(file), OPEN_OK);

  Bytes buffer(set.maxTrackItemSize());
  size_t total = 0;
  for (uint64_t n = 1; n <= set.trackItemCount(0); ++n) total += set.readTrackItem(0, n, buffer);
  EXPECT_GE(total, 100000u);
  EXPECT_LE(total, 2 * file.size());
}

TEST_F(ClipTest, OldAudioBlocksHoldWhatTheySayButNoMoreThanTheyStore) {
  const BuiltSegment sound = buildClip(clipWithEverything(0x300))[0];
  Bytes file = sound.bytes;
  // Blocks of this version state their own sample count at offset 16. The first claims 0xFFFFFFFF
  // and is held to the 100 it stores; the last claims 20 of its 50, so the total is 100 + 100 + 20
  // = 220.
  setWord(file, sound.audioBlocks[0].offset + 16, 0xFFFFFFFF);
  setWord(file, sound.audioBlocks[2].offset + 16, 20);
  ASSERT_EQ(openBytes(file), OPEN_OK);
  expectAudio(0, 250, 220, 1);
}

TEST_F(ClipTest, TwoStreamsAreCutToTheShorterOrFallBackToOne) {
  const Bytes sound = buildClip(clipWithEverything(0x602))[0].bytes;
  const auto withSecondIndexWord = [&](size_t offset, uint32_t value) {
    Bytes file = sound;
    setWord(file, findAtom(file, "ZII\x02") + kFirstEntry + offset, value);
    return file;
  };
  // Entries take 28 bytes here, so this clears a word of the third one, and both streams are cut
  // to the two frames before it. Clearing the same word of the first entry costs the clip its
  // second stream, and it opens with one stream and all four frames.
  ASSERT_EQ(openBytes(withSecondIndexWord(2 * 28 + 24, 0)), OPEN_OK);
  EXPECT_EQ(set.videoFrameCount(), 2u);
  ASSERT_EQ(openBytes(withSecondIndexWord(24, 0)), OPEN_OK);
  EXPECT_EQ(set.videoFrameCount(), 4u);
  EXPECT_EQ(store.getInt("hdr_mode"), 0u);
  // An entry begins with the frame's position in units of 4096 bytes. Pointing the second stream
  // at a frame of stream A is an outright failure, not a reason to fall back.
  const auto pageOfFirstFrame = static_cast<uint32_t>(set.frameLocation(0, VideoStream::A, 0)->offset / 4096);
  EXPECT_EQ(openBytes(withSecondIndexWord(0, pageOfFirstFrame)), OPEN_BAD_FILE);
}

TEST_F(ClipTest, ABadPixelMapFailsTheOpenUnlessMapsAreSwitchedOff) {
  ClipDescription clip = noiseClip(0x601, 1);
  clip.pixelMap = ClipPixelMap{.body = {0, 9}};
  EXPECT_EQ(open(clip), OPEN_BAD_FILE);
  const ScopedFlag mapsOff(FLAG_PIXEL_CORRECTION_MODE, 1);
  ASSERT_EQ(open(clip), OPEN_OK);
  EXPECT_FALSE(info.pixelMapPresent);
}

// The parameter is the version of a sound file that each test builds and then damages. What a
// damaged file yields is left open; the checks are that sizes, counts and reads stay within bounds
// set by the file's length.
class HostileFiles : public ClipTest, public testing::WithParamInterface<uint16_t> {
 protected:
  // Uses every read, with buffers of exactly the stated sizes so that a sanitizer sees any overrun.
  bool opensAndReads(std::span<const uint8_t> file) {
    size_t largestRead = 0;
    files.onRead = [&](std::span<const uint8_t> to) { largestRead = std::max(largestRead, to.size()); };
    const bool opened = openBytes(file) == OPEN_OK;
    EXPECT_LE(set.readBufferSize(), file.size() + (1 << 20) + 4096);
    // Each thing that is counted has to cost at least four bytes of file, so a made-up count
    // cannot set off a near-endless loop.
    EXPECT_LE(set.videoFrameCount() + set.audioBlockCount() + set.trackItemCount(0), file.size() / 4);

    for (uint64_t n = 1; n <= std::min<uint64_t>(set.videoFrameCount(), 4); ++n) readFrame(n, file.size());
    Bytes block(set.maxAudioBlockSize());
    for (uint64_t n = 1; n <= 3; ++n) EXPECT_LE(set.readAudioBlock(n, block), block.size());
    EXPECT_LE(set.readAudioSamples(90, 20, block, info.audioChannelCount), 20u);
    Bytes item(set.maxTrackItemSize());
    for (uint64_t n = 1; n <= 2; ++n) EXPECT_LE(set.readTrackItem(0, n, item), item.size());
    EXPECT_LE(set.readPixelMapAtom().size(), file.size());
    // An empty file is asked for its first byte all the same, since a host answers 0 for a size it cannot learn.
    EXPECT_LE(largestRead, std::max<size_t>(file.size(), 1));
    // The hook refers to a local variable, so it has to go before this function returns.
    files.onRead = nullptr;
    return opened;
  }

  void readFrame(uint64_t n, size_t fileSize) {
    Bytes out(2000);
    for (const uint32_t outputLevel : {0u, 13u}) {
      ClipInfo frameInfo;
      EXPECT_LE(set.readCodestream(VideoStream::A, n, out, outputLevel, frameInfo, nullptr), out.size());
    }
    Bytes payload(std::min<uint64_t>(set.frameLocation(0, VideoStream::A, n - 1)->size, fileSize));
    payload.resize(set.readRawFrame(VideoStream::A, n, payload));
    if (auto frame = VideoFrame::fromBuffer(payload))
      FrameVisitor(nullptr, nullptr).decodeFramePayload(*frame, PayloadMode::Verify);
  }
};

TEST_P(HostileFiles, TruncatedFilesFailCleanlyOrKeepTheirWholeFrames) {
  const BuiltSegment file = buildClip(clipWithEverything(GetParam()))[0];
  const uint64_t secondFrameStart = file.frames[1].offset;
  // Cuts come every 7 bytes just after a multiple of 4096 and every 257 bytes elsewhere: 0, 7 and
  // so on to 140, then 397.
  for (size_t size = 0; size < file.bytes.size(); size += size % 4096 < 140 ? 7 : 257) {
    const bool opened = opensAndReads(std::span(file.bytes).first(size));
    // With 512 bytes of the second frame present, something is known to follow the first, so the
    // clip must open. The next line holds the other limit: no clip opens before its first frame is
    // whole.
    EXPECT_TRUE(opened || size < secondFrameStart + 512) << size;
    EXPECT_TRUE(!opened || size >= file.frames[0].offset + file.frames[0].size) << size;
  }
}

TEST_P(HostileFiles, MutatedFilesFailCleanly) {
  const Bytes sound = buildClip(clipWithEverything(GetParam()))[0].bytes;
  // Most of a file is padding and picture; the fields lie in the bytes after each atom's type.
  std::vector<size_t> atomStarts;
  for (size_t at = 0; at + 8 < sound.size(); ++at)
    if (sound[at + 4] == 'Z' && std::isupper(sound[at + 5]) && std::isupper(sound[at + 6])) atomStarts.push_back(at);

  // The seed is the version, so a failing run can be repeated exactly.
  std::mt19937 random(GetParam());
  constexpr uint32_t kExtremes[] = {0, 1, 7, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  int opened = 0;
  constexpr int kMutants = 400;
  for (int i = 0; i < kMutants; ++i) {
    Bytes file = sound;
    for (int change = 0; change <= i % 6; ++change) {
      const size_t reach = random() % 2 ? 128 : 700;
      const size_t at = std::min(atomStarts[random() % atomStarts.size()] + random() % reach, file.size() - 4);
      if (random() % 2)
        setWord(file, at & ~size_t{1}, kExtremes[random() % std::size(kExtremes)]);
      else
        file[at] = static_cast<uint8_t>(random());
    }
    opened += opensAndReads(file);
  }
  // Both bounds guard the test itself: if few files opened, the reads would hardly be tried, and
  // if all did, the changes would have hit nothing that matters.
  EXPECT_GT(opened, kMutants / 2);
  EXPECT_LT(opened, kMutants);
}

INSTANTIATE_TEST_SUITE_P(Versions, HostileFiles, testing::Values(0x205, 0x300, 0x400, 0x500, 0x601, 0x602));

}  // namespace
}  // namespace k7z::test
