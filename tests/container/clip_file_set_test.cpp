// Segments, audio, derived keys and the cost of opening and reading.
#include "clip_fixture.h"
#include "container/frame/frame_visitor.h"
#include "container/segment/k7z_file.h"
#include "support/clip/byte_writer.h"

namespace k7z::test {
namespace {

// The zeros are fixed, so this holds for numbers of one digit: 3 gives a name ending in _003.K7Z.
std::string segmentPath(int number) { return "A001_C001_0101AB_00" + std::to_string(number) + ".K7Z"; }

// Nine frames at two a segment make segments of 2, 2, 2, 2 and 1 frames, so the last one is short.
ClipDescription fiveSegments() {
  ClipDescription clip = noiseClip(0x50B, 9);
  clip.framesPerSegment = 2;
  clip.audio = ClipAudio{};
  return clip;
}

// The search runs both ways from the named file, but the start timecode and raw header describe
// the whole clip and have to come from segment 1. Segments and the frames in them count from 0
// here, while file names and rawFrame count from 1.
TEST_F(ClipTest, AnySegmentOpensTheWholeClip) {
  put(fiveSegments());
  ASSERT_EQ(open(segmentPath(3)), OPEN_OK);
  ASSERT_EQ(set.segmentCount(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(set.segmentName(i)->path, segmentPath(i + 1));
  EXPECT_EQ(set.segmentName(4)->videoFrameCount, 1u);
  EXPECT_FALSE(set.segmentName(5));
  // The fifth segment holds one frame, so index 1 is already past its end.
  EXPECT_FALSE(set.frameLocation(4, VideoStream::A, 1));
  EXPECT_EQ(store.getString("start_edge_timecode"), "01:00:00:00");
  EXPECT_EQ(Bytes(info.rawHeader.begin(), info.rawHeader.end()), files.getAt(segmentPath(1), 0, 128));

  // Letting go of the handles keeps the clip: the next read opens just the file it needs. Frame 9
  // is atom 8 and lies in segment 5.
  set.releaseHandles();
  EXPECT_EQ(files.openFileCount(), 0u);
  EXPECT_EQ(rawFrame(9), payloadOf(frameAtom(fiveSegments(), 8)));
  EXPECT_EQ(files.openFileCount(), 1u);

  // A failed open also drops the clip that was open before, handles included, so nothing of it can
  // still be read.
  EXPECT_EQ(open("missing_001.K7Z"), OPEN_CANNOT_OPEN);
  EXPECT_EQ(open(""), OPEN_FAILED);
  EXPECT_EQ(files.openFileCount(), 0u);
  EXPECT_EQ(set.kind(), CLIP_KIND_NONE);
  EXPECT_EQ(set.videoFrameCount() + set.readBufferSize() + rawFrame(1).size() + codecInput(1).size(), 0u);
}

TEST_F(ClipTest, AMismatchedNeighbourEndsTheSearch) {
  using Change = void (*)(ClipDescription&);
  // Each entry changes one property that the segments of a clip have to share.
  const Change changes[] = {
      [](ClipDescription& c) { c.version = 0x60B; },
      [](ClipDescription& c) { c.version = 0x50A; },
      [](ClipDescription& c) { c.cameraModel = 4; },
      [](ClipDescription& c) { c.pictures[0].width = 66; },
      [](ClipDescription& c) { c.pictures[0].height = 34; },
      [](ClipDescription& c) { c.frameRateNumerator = 30000; },
      [](ClipDescription& c) { c.frameRateDenominator = 1000; },
      [](ClipDescription& c) { c.audio->channels = 4; },
  };
  for (const Change change : changes) {
    put(fiveSegments());
    ClipDescription other = fiveSegments();
    change(other);
    // Only segment 2 is exchanged. From segment 4 the search back ends at 3, which leaves 2 + 2 +
    // 1 = 5 frames; from segment 1 the search forward ends at once.
    files.put(segmentPath(2), buildClip(other)[1].bytes);
    ASSERT_EQ(open(segmentPath(4)), OPEN_OK);
    EXPECT_EQ(set.segmentName(0)->path, segmentPath(3));
    EXPECT_EQ(set.videoFrameCount(), 5u);
    ASSERT_EQ(open(segmentPath(1)), OPEN_OK);
    EXPECT_EQ(set.segmentCount(), 1u);
  }
}

TEST_F(ClipTest, OnlySegmentOneLooksForASegmentZero) {
  // Segment 0 is a copy of segment 1, so it passes as a neighbour. From segment 2 the search back
  // still ends at 1 and finds five; from 0 or 1 it finds six.
  files.put(segmentPath(0), put(fiveSegments())[0].bytes);
  ASSERT_EQ(open(segmentPath(2)), OPEN_OK);
  EXPECT_EQ(set.segmentCount(), 5u);
  for (const int number : {0, 1}) {
    ASSERT_EQ(open(segmentPath(number)), OPEN_OK);
    EXPECT_EQ(set.segmentCount(), 6u);
  }
}

TEST_F(ClipTest, SegmentsMustAgreeOnTheirItemSizes) {
  ClipDescription clip = noiseClip(0x601, 2);
  clip.framesPerSegment = 1;
  clip.tracks = {{.items = {Bytes(4), Bytes(4)}, .innerHeader = Bytes(40)}};
  put(clip);
  // Segment 1 keeps its inner header of 40 bytes while that of segment 2 varies. Sizes that do not
  // agree fail the whole open, where a mismatched camera or picture size would just end the
  // search.
  for (const auto& [innerSize, result] : {std::pair{64, OPEN_OK}, {0, OPEN_OK}, {70, OPEN_BAD_FILE}}) {
    clip.tracks[0].innerHeader.resize(innerSize);
    // The clip is dropped before its file is replaced, so nothing kept from the old file can
    // answer for the new one.
    set.reset();
    files.put(segmentPath(2), buildClip(clip)[1].bytes);
    EXPECT_EQ(open(segmentPath(1)), result) << innerSize;
  }
}

TEST_F(ClipTest, TracksOfEmptyItemsAreHidden) {
  const ScopedFlag hostLevel(FLAG_HOST_LEVEL, 2);
  ClipDescription clip = noiseClip(0x601, 1);
  clip.tracks = {{.items = {Bytes()}}};
  ASSERT_EQ(open(clip), OPEN_OK);
  EXPECT_EQ(info.recording.extraTrackCount, 0);
  EXPECT_EQ(store.getInt("state"), 2u);
}

TEST_F(ClipTest, AudioIsExactAcrossBlocksAndSegments) {
  ClipDescription clip = fiveSegments();
  clip.audio->channels = 3;
  ASSERT_EQ(open(clip), OPEN_OK);
  // A frame at 24000/1001 a second lasts 2002 samples of 48 kHz sound, so nine make 18018.
  constexpr uint64_t kTotal = 9 * 2002;
  // 1499 and 1500 lie on either side of a block edge, and 18017 is the last sample. A count of
  // 9000 also runs across segments, as two frames of sound are 4004 samples.
  for (const uint64_t position : {0, 1, 1499, 1500, 4499, 4500, 17999, 18017})
    for (const uint64_t count : {1, 2, 1500, 9000}) expectAudio(position, count, std::min(count, kTotal - position), 3);
  expectAudio(kTotal, 1, 0, 3);

  // 1500 samples of three channels at 4 bytes take 18000 bytes, one more than this. A request that
  // does not fit gives 0 and not a shortened result, and UINT64_MAX samples must not wrap round to
  // a size that seems to fit.
  Bytes tooSmall(1500 * 12 - 1);
  EXPECT_EQ(set.readAudioSamples(0, 1500, tooSmall, 3), 0u);
  EXPECT_EQ(set.readAudioSamples(0, UINT64_MAX, tooSmall, 3), 0u);
  EXPECT_EQ(set.readAudioBlock(1, tooSmall), 0u);
  // These 200 samples span two blocks. When a read fails, the whole request gives 0 and not a
  // partial count.
  files.failingRead = files.reads + 1;
  EXPECT_EQ(set.readAudioSamples(1400, 200, tooSmall, 3), 0u);
}

TEST_F(ClipTest, SoundBeyondTheLastFrameIsTrimmed) {
  // Two frames last 4004 samples, and sound past that is cut. With blocks of 1500 and 6200
  // recorded, 1500 + 1500 + 1004 remain; with 9000 to a block the only one shrinks to 4004. A
  // recording of 2000 is shorter than the picture and keeps its 1500 + 500.
  struct Case {
    uint32_t samplesPerBlock;
    uint64_t recorded, blocks, samplesInLastBlock;
  };
  for (const uint16_t version : {0x400, 0x50B})
    for (const Case& c :
         {Case{1500, 6200, 3, 1004}, Case{1001, 6006, 4, 1001}, Case{9000, 5000, 1, 4004}, Case{1500, 2000, 2, 500}}) {
      ClipDescription clip = noiseClip(version, 2);
      clip.audio = ClipAudio{.samplesPerBlock = c.samplesPerBlock, .sampleCount = c.recorded};
      ASSERT_EQ(open(clip), OPEN_OK);
      EXPECT_EQ(set.audioBlockCount(), c.blocks);
      EXPECT_EQ(set.segmentName(0)->audioBlockCount, c.blocks);
      // Two channels of 4 bytes make 8 bytes a sample.
      EXPECT_EQ(set.audioBlockLocation(0, c.blocks - 1)->size, 8 * c.samplesInLastBlock);
      EXPECT_FALSE(set.audioBlockLocation(0, c.blocks));
      expectAudio(0, 7000, std::min<uint64_t>(c.recorded, 4004));
    }
}

TEST_F(ClipTest, ASegmentFileOnItsOwn) {
  ClipDescription clip = noiseClip(0x50B, 1);
  // A block of 125 samples is 1000 bytes, as large as the buffer below, and 300 samples make
  // blocks of 125, 125 and 50.
  clip.audio = ClipAudio{.samplesPerBlock = 125, .sampleCount = 300};
  K7ZFile file;
  ClipFileInfo fileInfo;
  EXPECT_EQ(file.open("", fileInfo), OPEN_NO_NAME);
  ASSERT_EQ(file.open(put(clip)[0].fileName, fileInfo), OPEN_OK);

  Bytes buffer(1000);
  const auto read = [&](VideoStream stream, uint64_t n) { return file.readVideoFrameRange(stream, n, 0, buffer); };
  EXPECT_EQ(read(VideoStream::A, 1), 1000u);
  // Frames count from 1, so 0 and 2 both lie outside a clip of one frame.
  EXPECT_EQ(read(VideoStream::A, 0) + read(VideoStream::A, 2) + read(VideoStream::B, 1), 0u);
  // A read from byte 400 gives the 600 bytes left in the block, and a start past its end gives 0.
  EXPECT_EQ(file.readAudioRange(1, 400, buffer), 600u);
  EXPECT_EQ(file.readAudioRange(1, 1001, buffer), 0u);

  // A cut longer than the sound is refused. One of exactly its length leaves one block with one
  // sample, 8 bytes.
  EXPECT_FALSE(file.trimAudioEnd(301));
  EXPECT_EQ(file.trimAudioEnd(300), 1u);
  EXPECT_EQ(file.readAudioSamples(1, buffer), 8u) << "one sample always stays";
  file.close();
  EXPECT_EQ(read(VideoStream::A, 1) + file.readAudioSamples(1, buffer) + file.reopen(), 0u);
}

TEST_F(ClipTest, FirmwareThatStatedHalfItsChannelsIsCorrected) {
  // The clip holds four channels, but its mask 0x11 names two. Build 42254 is corrected to four,
  // and the next build is taken as stated. The mask is then made from the count, with the lowest
  // bits set: 0xF or 0x3.
  for (const auto& [build, channels] : {std::pair{42254u, 4}, {42255u, 2}}) {
    ClipDescription clip = noiseClip(0x503, 2);
    clip.tags.u32(101, build);
    clip.audio = ClipAudio{.channels = 4, .channelMask = 0x11};
    ASSERT_EQ(open(clip), OPEN_OK);
    EXPECT_EQ(info.audioChannelCount, channels);
    EXPECT_EQ(store.getInt("channel_mask"), (1u << channels) - 1);
    EXPECT_EQ(store.getString("camera_firmware_version"), channels == 4 ? "2.0.5" : "");
    // The corrected count has to reach the sample reader as well. Of the 4004 samples in two
    // frames, 3004 follow position 1000.
    if (channels == 4) expectAudio(1000, 4000, 3004, 4);
  }
}

TEST(AudioSamplesAtFrame, AreExactWhereTheRateAllows) {
  const auto samples = [](uint32_t numerator, uint16_t denominator, uint64_t n) {
    ClipInfo info;
    info.recording.frameRateNumerator = numerator;
    info.recording.frameRateDenominator = denominator;
    return audioSamplesAtFrame(info, n);
  };
  EXPECT_EQ(samples(24000, 1001, 100), 200200u);
  // A frame at this rate lasts 1601.6 samples. Seven come to 11211.2, rounded up to 11212, while
  // 100000 come to exactly 160160000, which a rounded length per frame would miss.
  EXPECT_EQ(samples(30000, 1001, 7), 11212u);
  EXPECT_EQ(samples(30000, 1001, 100000), 160160000u);
  EXPECT_EQ(samples(60000, 1001, 5), 4004u);
  EXPECT_EQ(samples(120, 1, 3), 1200u);
}

TEST_F(ClipTest, TwoExposuresTakeTheirMetadataFromTheSecond) {
  ClipDescription clip = noiseClip(0x601, 2);
  clip.secondPictures = {noisePicture(PictureCodec::Jpeg2000, 9)};
  // Only the second stream carries 3 in this tag, so a result of 3 shows where the metadata came
  // from.
  clip.editTags = [](ClipTags& tags, size_t, int stream) { tags.f32(100, stream == 1 ? 3.0f : 0.0f); };
  ASSERT_EQ(open(clip), OPEN_OK);
  EXPECT_FALSE(store.has("hdr_stops_over"));
  // The exposures have different pictures, so equal input would mean that one stream was read
  // twice.
  EXPECT_NE(codecInput(1), codecInput(1, VideoStream::B));

  const ScopedFlag plainDualExposure(FLAG_EXT_HIGHLIGHTS_OFF, 1);
  clip.secondStreamLeads = false;
  ASSERT_EQ(open(clip), OPEN_OK);
  EXPECT_EQ(store.getInt("hdr_mode"), 2u);
  EXPECT_EQ(store.getFloat("hdr_stops_over"), 3);
}

TEST_F(ClipTest, ReelIdsComeFromTheRecordedName) {
  struct Case {
    const char *name, *shortId, *fullId;
    uint8_t stereo = 0;
  };
  // The short id has eight characters: A01_C002 fits as it stands, while B001_L002 loses its
  // underscore. The last two names give no full id and a default short one, with R in place of C
  // for the stereo value 2.
  const Case cases[] = {{"A01_C002_0101AB_001.K7Z", "A01_C002", "A01_C002_0101AB"},
                        {"B001_L002_0101A9_001.K7Z", "B001L002", "B001_L002_0101A9"},
                        {"renamed.K7Z", "A001C001", ""},
                        {"B001_L002_0101ab", "A001R001", "", 2}};
  for (const Case& c : cases) {
    ClipDescription clip = noiseClip(0x50B, 1);
    clip.tags.text(86, c.name).u8(93, c.stereo);
    ASSERT_EQ(open(clip), OPEN_OK);
    EXPECT_EQ(store.getString("reel_id_8_character"), c.shortId);
    EXPECT_EQ(store.getString("reel_id_full"), c.fullId);
  }
}

TEST_F(ClipTest, CameraModelIsRefinedBySizeAndSensor) {
  struct Case {
    uint16_t version;
    uint8_t model, sensor;
    uint32_t width, id;
    const char* name;
  };
  // The stored model number alone does not settle the id. Model 0 at a width of 5120 becomes 4 in
  // version 0x50B but stays 0 in 0x601, and model 9 with sensor 8 becomes 11. A model without a
  // name, such as 30, keeps its id.
  const Case cases[] = {{0x50B, 0, 6, 5120, 4, "ORVA-M"}, {0x601, 0, 6, 5120, 0, ""},
                        {0x50B, 9, 8, 64, 11, "CORVEL"},  {0x50B, 5, 7, 64, 6, "ORVA-X MONOCHROME"},
                        {0x50B, 1, 6, 64, 1, ""},         {0x601, 30, 6, 64, 30, ""},
                        {0x300, 0, 0, 64, 1, "ZAV ONE"}};
  for (const Case& c : cases) {
    ClipDescription clip = noiseClip(c.version, 1);
    clip.cameraModel = c.model;
    clip.pictures[0].width = c.width;
    clip.tags.u8(67, c.sensor).floats(139, std::vector<float>(45, 0.5f));
    ASSERT_EQ(open(clip), OPEN_OK) << c.id;
    EXPECT_EQ(store.getInt("camera_model_id"), c.id);
    EXPECT_EQ(store.getString("camera_model"), c.name);
  }
}

TEST_F(ClipTest, TheFirstCamerasRecordRateComesFromItsClocks) {
  struct Case {
    uint32_t projectRate;
    float interval;
    uint64_t ticksPerFrame;
    float recordRate, degrees;
  };
  // The rate comes from the frame interval in microseconds or from the 74.25 MHz ticks between two
  // frames; with neither it is 0. It is then rounded to suit the project: 24 becomes 23.976 beside
  // 24000/1001, and 49.6 becomes 50 beside a project at 25.
  const Case cases[] = {{24000, 1e6f / 24, 0, 23.976f, 172.8f},
                        {25025, 1e6f / 49.6f, 0, 50, 357.12f},
                        {24000, 0, 74250000 / 30, 29.97f, 216},
                        {25025, 0, 0, 0, 180}};
  for (const Case& c : cases) {
    ClipDescription clip = noiseClip(0x400, 2);
    clip.frameRateNumerator = c.projectRate;
    clip.editTags = [&](ClipTags& tags, size_t frame, int) {
      // The ticks start at 500, so only the difference between the two frames gives the rate.
      tags.f32(39, c.interval).u64(56, 500 + frame * c.ticksPerFrame);
    };
    ASSERT_EQ(open(clip), OPEN_OK);
    EXPECT_FLOAT_EQ(store.getFloat("record_framerate"), c.recordRate);
    // The angle uses the rate before rounding, at an exposure of 1/50 s: 360 * 24 / 50 = 172.8 and
    // 360 * 49.6 / 50 = 357.12. Without a recorded rate the project's 25 serves, which gives 180.
    EXPECT_NEAR(store.getFloat("shutter_degrees"), c.degrees, 0.01);
    EXPECT_FLOAT_EQ(store.getFloat("shutter_fractions"), 50);
  }
}

TEST_F(ClipTest, TimecodesChangeTheirRateTogetherOrNotAtAll) {
  ClipDescription clip = noiseClip(0x50B, 3);
  clip.frameRateNumerator = 30000;
  clip.edgeTimecode = "01:00:00:24";
  clip.absoluteTimecode = "02:00:00:23";
  ASSERT_EQ(open(clip), OPEN_OK);
  // Frame numbers at 24 a second end at 23. The absolute timecode would fit, but the edge timecode
  // would not, so neither changes: frame 3 still reads 23 + 2 = 25.
  EXPECT_FALSE(set.setTimecodeRate(24, 1)) << "the edge timecode has no frame 24 at that rate";
  EXPECT_FALSE(set.setTimecodeRate(1000, 1001));
  EXPECT_FALSE(set.setTimecodeRate(25, 0));
  EXPECT_EQ(set.absoluteTimecode(3), "02:00:00:25");
  // At 25 a second both fit, and the count rolls over sooner: one frame after :24 starts the next
  // second, as do two after :23.
  EXPECT_TRUE(set.setTimecodeRate(25000, 1001));
  EXPECT_EQ(set.edgeTimecode(2), "01:00:01:00");
  EXPECT_EQ(set.absoluteTimecodeParts(3)->seconds, 1u);
  EXPECT_FALSE(set.edgeTimecode(0) || set.edgeTimecode(4) || set.timecodeCountsEveryFrame());
}

TEST_F(ClipTest, ALaterFrameMayHaveFarMoreItemsThanTheHeader) {
  ClipDescription clip = noiseClip(0x50B, 3);
  clip.editTags = [](ClipTags& tags, size_t frame, int) {
    // The items grow from 3700 to 20000 bytes, so room measured on the first frame would not do
    // for the last.
    tags.raw(300, Bytes(std::array{3700, 3900, 20000}[frame]));
    tags.raw(159, {0, 1, 0, 1, 1, 'k', 1, static_cast<uint8_t>('0' + frame)});
  };
  ASSERT_EQ(open(clip), OPEN_OK);
  for (uint64_t n = 1; n <= 3; ++n) {
    // Fresh stores in each round keep a value of the frame before from answering for this one.
    MetadataStore frameStore, externalSettings;
    EXPECT_TRUE(set.readFrameMetadata(n, frameStore, &externalSettings));
    EXPECT_EQ(externalSettings.getString("k"), std::to_string(n - 1));
    EXPECT_FALSE(codecInput(n).empty());
  }
}

TEST_F(ClipTest, OffsetsBeyond4GiB) {
  ClipDescription clip = noiseClip(0x601, 3);
  clip.audio = ClipAudio{};
  clip.tracks = {{.items = {Bytes(9, 1)}}};
  // 5 GiB lies past 2^32 bytes, so an offset cut to 32 bits would lead to the wrong place in the
  // file.
  clip.holeSize = 5ull << 30;
  ASSERT_EQ(open(clip), OPEN_OK);
  EXPECT_GT(set.frameLocation(0, VideoStream::A, 2)->offset, 5ull << 30);
  EXPECT_EQ(rawFrame(3), payloadOf(frameAtom(clip, 2)));
  EXPECT_FALSE(codecInput(3).empty());
  expectAudio(0, 6006, 6006);
  Bytes item(9);
  EXPECT_EQ(set.readTrackItem(0, 1, item), 9u);
  EXPECT_EQ(item, Bytes(9, 1));
}

TEST_F(ClipTest, OpeningALongClipReadsOnlyALongerIndex) {
  std::vector<std::pair<uint64_t, uint64_t>> costs;
  // The clips differ by 1000 frames, each with one block of sound, as a block of 2002 samples is
  // as long as a frame.
  for (const size_t frameCount : {10, 1010}) {
    ClipDescription clip{.pictures = {noisePicture(PictureCodec::Jpeg2000, 1, 2000)}, .frameCount = frameCount};
    clip.audio = ClipAudio{.channels = 1, .samplesPerBlock = 2002};
    put(clip);
    files.reads = files.bytesRead = 0;
    ASSERT_EQ(open(segmentPath(1)), OPEN_OK);
    costs.emplace_back(files.reads, files.bytesRead);
  }
  EXPECT_LT(costs[0].second, 4096u + 1500) << "one page of the first frame, and a few small atoms";
  // The number of reads may not grow with the clip, so an open cannot visit every frame. The bytes
  // grow by 12 + 8 for a frame and its sound block, 20000 in all.
  EXPECT_EQ(costs[1].first, costs[0].first);
  EXPECT_EQ(costs[1].second - costs[0].second, 1000u * (12 + 8));
}

// Read one by one, the heads of 8-byte atoms would cost a host call for every 8 bytes.
TEST_F(ClipTest, AScanReadsAFileOfManyAtomsInLargePieces) {
  ClipDescription clip = noiseClip(0x300, 3);
  clip.audio = ClipAudio{};
  // Left unfinished, the clip makes the open scan its atoms from head to head.
  clip.finished = false;
  const BuiltSegment built = buildClip(clip)[0];
  constexpr size_t kPaddingSize = size_t{4} << 20;
  Bytes padded = built.bytes;
  clip::ByteWriter padding;
  while (padding.size() < kPaddingSize) padding.u32(8).text("ZPAD");
  // The padding goes in front of the second frame, so the scan has to get past it to find two of
  // the three frames.
  padded.insert(padded.begin() + built.frames[1].offset, padding.view().begin(), padding.view().end());

  std::vector<uint64_t> reads;
  for (const Bytes& file : {built.bytes, padded}) {
    files.reads = 0;
    ASSERT_EQ(openBytes(file), OPEN_OK);
    reads.push_back(files.reads);
    EXPECT_EQ(set.videoFrameCount(), 3u);
    EXPECT_EQ(rawFrame(3), payloadOf(frameAtom(clip, 2)));
    expectAudio(0, 4004, 4004);
  }
  // The 4 MiB of padding may cost four more reads, though they hold 524288 atoms.
  EXPECT_LE(reads[1], reads[0] + kPaddingSize / (1 << 20)) << "for " << kPaddingSize / 8 << " atoms";
}

// Between the heads of large atoms a scan reads nothing, however their sizes fall against its read size; where heads
// lie close together it reads large pieces again.
TEST_F(ClipTest, AScanReadsTheHeadsOfLargeAtomsAndNotTheirPayloads) {
  struct Atom {
    const char* type;
    uint64_t size;
  };
  struct Case {
    std::vector<Atom> pattern;  // repeated between the last two frames, as long as it fits in `runSize`
    uint64_t runSize;
    double largestShareRead;
    uint64_t mostReads;
  };
  constexpr uint64_t kMiB = 1 << 20;
  // The read limits follow the number of large atoms in 256 MiB: 64 of 4 MiB, about 170 of 1.5
  // MiB, 255 of 1 MiB and a page, and 1024 of 256 KiB. Each has to be passed with little more than
  // one read.
  const Case cases[] = {
      {{{"ZAVV", 4 * kMiB}}, 256 * kMiB, 0.02, 100},
      {{{"ZAVV", 3 * kMiB / 2}}, 256 * kMiB, 0.02, 200},
      {{{"ZAVV", kMiB + 4096}}, 256 * kMiB, 0.02, 300},
      {{{"ZAVV", kMiB / 4}}, 256 * kMiB, 0.02, 1100},
      // These are read whole, but in large pieces.
      {{{"ZPAD", 8}}, 64 * kMiB, 1.01, 300},
      // Frames with a few small atoms between them, as sound and tracks are.
      {{{"ZAVV", 4 * kMiB}, {"ZPAD", 2048}, {"ZPAD", 2048}, {"ZPAD", 2048}}, 256 * kMiB, 0.02, 300},
  };
  ClipDescription clip = noiseClip(0x300, 3);
  clip.audio = ClipAudio{};
  clip.finished = false;
  const BuiltSegment built = buildClip(clip)[0];
  // An open of this version also reads all of the second frame.
  const uint64_t splitAt = built.frames[2].offset;
  for (const Case& c : cases) {
    SCOPED_TRACE("atoms of " + std::to_string(c.pattern.front().size) + " bytes and " +
                 std::to_string(c.pattern.size() - 1) + " others");
    set.reset();
    files.put("single.K7Z", std::span(built.bytes).first(splitAt));
    // Payloads are left as zeros, which the host does not store; runs of heads are written at once.
    uint64_t position = splitAt;
    // Starts with the three real frames. A ZAVV atom of the pattern adds one although its payload
    // is zeros, since the scan goes by the heads.
    uint64_t frames = 3;
    clip::ByteWriter heads;
    uint64_t headsAt = position;
    for (size_t atom = 0; position + c.pattern[atom].size <= splitAt + c.runSize;
         atom = (atom + 1) % c.pattern.size()) {
      const Atom& next = c.pattern[atom];
      heads.u32(next.size).text(next.type);
      position += next.size;
      frames += std::string_view(next.type) == "ZAVV";
      // An atom of 8 bytes is all head, so the next one follows directly and joins the same write.
      // Where a payload follows, the heads so far are written and a new run starts behind it.
      if (next.size == 8) continue;
      files.putAt("single.K7Z", headsAt, heads.view());
      heads = {};
      headsAt = position;
    }
    files.putAt("single.K7Z", headsAt, heads.view());
    files.putAt("single.K7Z", position, std::span(built.bytes).subspan(splitAt));
    const uint64_t fileSize = files.sizeOf("single.K7Z");

    files.reads = files.bytesRead = 0;
    ASSERT_EQ(open("single.K7Z"), OPEN_OK);
    const uint64_t openReads = files.reads;
    EXPECT_LE(static_cast<double>(files.bytesRead) / static_cast<double>(fileSize), c.largestShareRead)
        << files.bytesRead << " of " << fileSize << " bytes in " << openReads << " reads";
    EXPECT_LE(openReads, c.mostReads);
    ASSERT_EQ(set.videoFrameCount(), frames);
    // The real last frame has to be found exactly behind the run; a wrong step over a single atom
    // would shift it.
    EXPECT_EQ(set.frameLocation(0, VideoStream::A, frames - 1)->offset, position);
    EXPECT_EQ(rawFrame(frames), payloadOf(frameAtom(clip, 2)));
    expectAudio(0, 4004, 4004);

    // However small the read of a head, one that fails fails the open.
    files.failingRead = openReads / 2;
    files.reads = 0;
    EXPECT_EQ(open("single.K7Z"), OPEN_READ_FAILED);
    files.failingRead.reset();
  }
}

// A call to a host may cost as much as moving a few hundred KiB, so a scan fetches about 1 MiB at a time where atoms
// are small, and past each atom of 256 KiB or more only the heads that lie close after it.
TEST_F(ClipTest, AScanCallsAHostAboutOnceAMiBAndOnceForEachLargeAtom) {
  constexpr uint64_t kKiB = 1024;
  constexpr uint64_t kMiB = kKiB * kKiB;
  constexpr uint64_t kLargeAtom = 256 * kKiB;
  struct Atom {
    const char* type;
    uint64_t size;
  };
  const Atom sound{"ZPAD", 16 * kKiB};  // about what a frame's sound takes
  struct Case {
    const char* shape;
    std::vector<Atom> pattern;  // repeated between the last two frames
    uint64_t runSize;           // at most
    double largestShareRead;
  };
  const Case cases[] = {
      {"70 KiB frames with sound", {{"ZAVV", 70 * kKiB}, sound}, 40 * kMiB, 1.01},
      {"70 KiB frames", {{"ZAVV", 70 * kKiB}}, 40 * kMiB, 1.01},
      {"150 KiB frames with sound", {{"ZAVV", 150 * kKiB}, sound}, 40 * kMiB, 1.01},
      {"1 MiB frames with sound", {{"ZAVV", kMiB}, sound}, 41 * kMiB, 0.05},
      {"4 MiB frames", {{"ZAVV", 4 * kMiB}}, 256 * kMiB, 0.02},
      {"1.5 MiB frames", {{"ZAVV", 3 * kMiB / 2}}, 256 * kMiB, 0.02},
      {"frames of 1 MiB and a page", {{"ZAVV", kMiB + 4096}}, 256 * kMiB, 0.02},
      {"256 KiB frames", {{"ZAVV", kLargeAtom}}, 256 * kMiB, 0.02},
      {"256 KiB frames with sound that falls unevenly",
       {{"ZAVV", kLargeAtom}, sound, {"ZAVV", kLargeAtom}, sound, {"ZAVV", kLargeAtom}, sound, sound},
       256 * kMiB,
       0.15},
      {"4 MiB frames and small atoms", {{"ZAVV", 4 * kMiB}, {"ZPAD", 2048}, {"ZPAD", 2048}}, 256 * kMiB, 0.02},
      {"8-byte atoms", {{"ZPAD", 8}}, 64 * kMiB, 1.01},
  };
  ClipDescription clip = noiseClip(0x300, 3);
  clip.audio = ClipAudio{};
  clip.finished = false;
  const BuiltSegment built = buildClip(clip)[0];
  files.reads = 0;
  ASSERT_EQ(openBytes(built.bytes), OPEN_OK);
  // What an open costs apart from the long run. The limit on the reads adds it as a constant.
  const uint64_t fewReads = files.reads;

  const uint64_t splitAt = built.frames[2].offset;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // The pattern as often as makes 1 MiB or more, stored again and again. Its zeros take no room in the host.
    clip::ByteWriter stretch;
    std::vector<uint64_t> framesInStretch;
    uint64_t largeAtomsInStretch = 0;
    // The stretch ends after a whole pattern, so copies can follow one another without a gap.
    // Frame and sound of 86 KiB go in 12 times and make 1032 KiB.
    while (stretch.size() < kMiB) {
      for (const Atom& atom : c.pattern) {
        if (std::string_view(atom.type) == "ZAVV") framesInStretch.push_back(stretch.size());
        largeAtomsInStretch += atom.size >= kLargeAtom;
        stretch.u32(atom.size).text(atom.type).zeros(atom.size - 8);
      }
    }
    set.reset();
    files.put("single.K7Z", std::span(built.bytes).first(splitAt));
    std::vector<uint64_t> frameOffsets{built.frames[0].offset, built.frames[1].offset};
    // The division rounds down to keep within runSize: 40 MiB take 39 stretches of 1032 KiB.
    const uint64_t stretches = c.runSize / stretch.size();
    for (uint64_t position = splitAt; position < splitAt + stretches * stretch.size(); position += stretch.size()) {
      files.putAt("single.K7Z", position, stretch.view());
      for (const uint64_t frame : framesInStretch) frameOffsets.push_back(position + frame);
    }
    files.putAt("single.K7Z", splitAt + stretches * stretch.size(), std::span(built.bytes).subspan(splitAt));
    frameOffsets.push_back(splitAt + stretches * stretch.size());
    const uint64_t fileSize = files.sizeOf("single.K7Z");

    files.reads = files.bytesRead = 0;
    ASSERT_EQ(open("single.K7Z"), OPEN_OK);
    const uint64_t largeAtoms = stretches * largeAtomsInStretch;
    // One read for each MiB begun, one for each large atom, and the constant. For 4 MiB frames
    // that is about 257 + 64; with 70 KiB frames no atom is large and just the first term grows.
    EXPECT_LE(files.reads, (fileSize + kMiB - 1) / kMiB + largeAtoms + fewReads)
        << fileSize / kMiB << " MiB and " << largeAtoms << " large atoms";
    EXPECT_LE(static_cast<double>(files.bytesRead) / static_cast<double>(fileSize), c.largestShareRead)
        << files.bytesRead << " of " << fileSize << " bytes in " << files.reads << " reads";
    ASSERT_EQ(set.videoFrameCount(), frameOffsets.size());
    for (uint64_t frame = 0; frame < frameOffsets.size(); ++frame)
      ASSERT_EQ(set.frameLocation(0, VideoStream::A, frame)->offset, frameOffsets[frame]) << "frame " << frame;
    EXPECT_EQ(rawFrame(frameOffsets.size()), payloadOf(frameAtom(clip, 2)));
    expectAudio(0, 4004, 4004);
  }
}

TEST_F(ClipTest, PictureBytesGoFromTheFileStraightIntoTheCodecInput) {
  for (const PictureCodec codec : {PictureCodec::Jpeg2000, PictureCodec::Wavelet, PictureCodec::Dct}) {
    const ClipDescription clip{.pictures = {noisePicture(codec, 1, 100000, 2)}};
    ASSERT_EQ(open(clip), OPEN_OK);
    Bytes out(set.videoBufferSize());
    size_t readElsewhere = 0;
    files.onRead = [&](std::span<const uint8_t> to) {
      // Counts the bytes that are read to an address outside the output buffer. std::less and
      // std::greater can order pointers into different objects, for which the plain operators give
      // no firm result.
      if (std::less()(to.data(), out.data()) || std::greater()(to.data(), &out.back())) readElsewhere += to.size();
    };
    ClipInfo frameInfo;
    // Shrinking to the returned size limits the comparison below to the bytes of this frame.
    out.resize(set.readCodestream(VideoStream::A, 1, out, 0, frameInfo, nullptr));
    // The hook refers to variables of this round, so it has to go before they do.
    files.onRead = nullptr;
    // One page may pass through other memory, but not the picture itself.
    EXPECT_LE(readElsewhere, 4096u);

    const Bytes payload = payloadOf(frameAtom(clip));
    Bytes fromMemory(payload.size() + 1024);
    // The same frame is built a second way, from a payload already in memory, and has to give the
    // same codec input byte for byte.
    VideoFrame frame = VideoFrame::fromBuffer(payload).value();
    frame.codestreamBuffer = fromMemory;
    ASSERT_TRUE(FrameVisitor(nullptr, nullptr).visitVideoFrame(frame));
    EXPECT_TRUE(std::ranges::equal(out, frame.codestream()));

    // The failure comes after the first read has succeeded, and a frame that is only partly read
    // has to come back empty.
    files.failingRead = files.reads + 2;
    EXPECT_TRUE(codecInput(1).empty());
    Bytes start(100);
    // A raw read into a short buffer fills it and returns the full size of the payload, so the
    // result can be larger than what was written.
    EXPECT_EQ(set.readRawFrame(VideoStream::A, 1, start), payload.size());
    EXPECT_EQ(start, Bytes(payload.begin(), payload.begin() + 100));
  }
}

}  // namespace
}  // namespace k7z::test
