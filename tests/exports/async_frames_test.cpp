// What the asynchronous decoders deliver.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "support/clip_builder.h"
#include "support/dct_encoder.h"
#include "support/host_job.h"
#include "support/wavelet_encoder.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::FieldsAre;

constexpr uint32_t kWidth = 512;
constexpr uint32_t kHeight = 192;

// Each of the four sites has a level of its own on a gentle slope.
SensorMosaic slope(uint32_t base = 4000) {
  SensorMosaic mosaic{.width = kWidth, .height = kHeight};
  // Samples go in row by row, and each sum has to stay below 65536 or the cast would wrap it. The
  // largest, at x 511 and y 191, is 4000 + 9000 + 17000 + 5110 + 3820 = 38930, which leaves the
  // base room for 26605 more.
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      mosaic.samples.push_back(static_cast<uint16_t>(base + 9000 * (x % 2) + 17000 * (y % 2) + 10 * x + 20 * y));
  return mosaic;
}

// The mean error of the worst plane of a chunk that holds the source's, halved `reduction` times.
double planeError(const std::vector<uint16_t>& found, const CodecPlanes& source, int reduction = 0) {
  const size_t width = source.width >> reduction, height = source.height >> reduction;
  const size_t planes = reduction == 0 ? 4 : 3;
  // A chunk of an unexpected size gets a value above any limit the tests set. Returning here also
  // keeps the iterator from running past the end of the chunk.
  if (found.size() != planes * width * height) return HUGE_VAL;
  double worst = 0;
  auto sample = found.begin();
  for (size_t plane = 0; plane < planes; ++plane) {
    // Shifting the whole index scales row and column together and picks the top left sample of
    // each block. With reduction 2, y 1 and x 3 the index is (width + 3) * 4, which is row 4,
    // column 12.
    double sum = 0;
    for (size_t y = 0; y < height; ++y)
      for (size_t x = 0; x < width; ++x)
        sum += std::abs(*sample++ - source.planes[plane][(y * source.width + x) << reduction]);
    worst = std::max(worst, sum / static_cast<double>(width * height));
  }
  return worst;
}

// A JPEG 2000 picture keeps the code-stream of its last tile, with two spare bytes in place of the EOC.
bool endsWithStreamOf(const ExtendedTileTable& table, const CodedPicture& picture) {
  // The code-stream must hold at least two bytes, since its last two are cut off before the end
  // marker goes on. Only the stream of the last tile is compared, and it has to equal the
  // picture's whole code-stream, also when the picture has several tiles.
  Bytes expected(picture.codestream.begin(), picture.codestream.end() - 2);
  expected.insert(expected.end(), {0xFF, 0xD9});
  return std::ranges::equal(table.tiles.back().stream, expected);
}

// Holds one decoder of each kind and the folder for the clips. The clips are locals of a test
// body, so they are destroyed before the folder and the decoders.
class AsyncFrames : public testing::Test {
 protected:
  HostClip open(const ClipDescription& description) {
    // Each call writes to a new subfolder, 0, 1 and so on, so that a test with two clips open does
    // not write the second over the files of the first.
    return HostClip(writeClip(description, folder_ / std::to_string(clipCount_++)));
  }

  const CpuDecoder cpu;
  const GpuDecoder gpu;

 private:
  TempFolder folder_;
  int clipCount_ = 0;
};

TEST_F(AsyncFrames, EveryCodecGivesThePlanesThatWereEncodedAtEverySize) {
  const struct {
    const char* name;
    FrameEncoder encoder;
    uint8_t interPlaneMode;
    uint32_t layout;
    uint32_t sampleEncoding;
    double error;  // In 16-bit codes, at full size.
  } codecs[] = {
      {"JPEG 2000", jpeg2000Encoder({.step = 1.0 / (1 << 20)}), 0, 3, 1, 0},
      {"JPEG 2000 in tiles", jpeg2000Encoder({}, {.tileCount = 2, .margin = 16}), 2, 1, 1, 3},
      {"wavelet", waveletEncoder(), 1, 1, 1, 3},
      {"DCT", dctEncoder(), 1, 1, 3, 10},
      {"DCT through its curve", dctEncoder(), 0, 3, 1, 10},
  };
  // The reduction counts halvings of the stored planes, not of the picture, so the half size modes
  // have 0 just as the full size has. The recorded code is the one expected in the descriptor:
  // DECODE_HALF_RES_GOOD comes back as DHRP, like the premium mode.
  const struct {
    DecodeMode mode;
    const char* recorded;
    int reduction;
  } modes[] = {{DECODE_FULL_RES_PREMIUM, "DFRP", 0}, {DECODE_HALF_RES_PREMIUM, "DHRP", 0},
               {DECODE_HALF_RES_GOOD, "DHRP", 0},    {DECODE_QUARTER_RES_GOOD, "DQRG", 1},
               {DECODE_EIGHTH_RES_GOOD, "DERG", 2},  {DECODE_SIXTEENTH_RES_GOOD, "DSRG", 3}};
  for (const auto& codec : codecs) {
    const PlaneCoding coding{.interPlaneMode = codec.interPlaneMode};
    const CodecPlanes source = planesOfMosaic(slope(), coding);
    const HostClip clip = open(clipOfMosaic(slope(), codec.encoder, coding));
    // The limit at a reduced size is 100, 200 or 400. Where a plane holds one site, its samples
    // rise 20 across and 40 down, so the mean of a block exceeds its top left sample by 30, 90 or
    // 210 at one, two or three halvings. The rest is room for the codec's own error.
    for (const auto& [mode, recorded, reduction] : modes) {
      // The inner parentheses make a string first. Without them the blank would be added to the
      // char pointer and move it 32 places on.
      SCOPED_TRACE(codec.name + (' ' + nameOfCode(mode)));
      HostJob job(clip, mode);
      ASSERT_EQ(cpu.run(job), STATUS_OK);
      const ContainerReader container = job.container();
      EXPECT_THAT(container.tags(), ElementsAre("IMGD", "RAW0"));
      EXPECT_THAT(container.descriptor(), FieldsAre(21, codec.layout, kWidth, kHeight, recorded, 0));
      EXPECT_EQ(littleEndianAt(container.decodeContext(), 24), codec.sampleEncoding);
      // A reduced sample stands for a whole block, over which the slope rises.
      EXPECT_LE(planeError(container.words("RAW0"), source, reduction), reduction ? 50 << reduction : codec.error);
    }
  }
}

TEST_F(AsyncFrames, TheDescriptorAndTheStoreDescribeTheFrameItself) {
  ClipDescription description = clipOfMosaic(slope(), jpeg2000Encoder());
  description.frameCount = 2;
  // Only the second frame gets these tags, so a decoder that answered from the clip's record or
  // from frame 0 would fail the checks on the second job.
  description.editTags = [](ClipTags& tags, size_t frame, int) {
    if (frame == 1) tags.u8(251, 1).floats(252, {0.5f, -0.25f, 0.125f, 1}).u16(132, 640);
  };
  const HostClip clip = open(description);
  const Owned<DecodeContextRecord, K7Z_SAC> ofClip(K7Z_ACB(clip));
  const auto* clipBytes = reinterpret_cast<const uint8_t*>(ofClip.get());

  const auto check = [&](const auto& decoder) {
    HostJob first(clip);
    ASSERT_EQ(decoder.run(first), STATUS_OK);
    EXPECT_THAT(first.container().decodeContext(), ElementsAreArray(clipBytes, 466));
    EXPECT_EQ(first.container().lensMode(), 0u);

    const HostStore store;
    HostJob second(clip, DECODE_QUARTER_RES_GOOD, 1);
    second.metadataStore = store;
    ASSERT_EQ(decoder.run(second), STATUS_OK);
    const ByteView chunk = second.container().chunk("IMGD");
    EXPECT_EQ(littleEndianAt(second.container().decodeContext(), 16), 640u);
    EXPECT_EQ(second.container().lensMode(), 2u);
    // The four floats lie at odd offsets, 4 bytes apart, and come out a hundred times the values
    // of tag 252: 0.5 becomes 50 and 0.125 becomes 12.5. These values are exact in binary, so
    // plain equality holds.
    EXPECT_THAT((std::array{floatAt(chunk, 467), floatAt(chunk, 471), floatAt(chunk, 475), floatAt(chunk, 479)}),
                ElementsAre(50, -25, 12.5, 100));
    EXPECT_EQ(store.text("frame_edge_timecode"), "01:00:00:01");
  };
  check(cpu);
  check(gpu);
}

TEST_F(AsyncFrames, TheSizeAskedForFitsAtAnyAlignmentAndOneByteLessIsRefused) {
  ClipDescription description = clipOfMosaic(slope(), jpeg2000Encoder());
  const HostClip plain = open(description);
  description.name = "M001_C001_0101AB";
  description.pixelMap = ClipPixelMap{.points = {{80, 20}}};
  const HostClip mapped = open(description);
  EXPECT_EQ(cpu.sizeFor(HostJob(plain)), kWidth * kHeight * 2 + 4864);

  const auto check = [](const auto& decoder, ClipHandle* clip) {
    // At the last two the descriptor ends on a page boundary, for a directory of three entries and of two.
    for (const size_t misalignment : {0, 1, 2047, 4095, 4096 - 548, 4096 - 536}) {
      HostJob job(clip);
      const uint64_t size = decoder.sizeFor(job);
      EXPECT_EQ(decoder.submit(job.withBuffer(size - 1, misalignment)), STATUS_BAD_BUFFER);
      ASSERT_EQ(decoder.run(job.withBuffer(size, misalignment)), STATUS_OK);
      const ContainerReader container = job.container();  // It checks where each chunk lies.
      EXPECT_EQ(container.capacity(), size);
      EXPECT_FALSE(job.wroteOutsideItsBuffer());
      // The descriptor chunk takes 488 bytes. With 12 bytes to a directory entry it starts at 48
      // for two entries and at 60 for three, and so ends at 536 or 548, which is where the two
      // special misalignments come from. What lies between it and the next chunk has to be zero.
      const size_t gap = container.chunks()[0].offset + 488;
      EXPECT_THAT(job.bytes().first(std::min(container.chunks()[1].offset, 4096u)).subspan(gap), testing::Each(0));
    }
  };
  for (ClipHandle* clip : {plain.get(), mapped.get()}) {
    check(cpu, clip);
    check(gpu, clip);
  }
}

TEST_F(AsyncFrames, SizesBeyond32BitsDoNotWrap) {
  ClipDescription description = clipOfMosaic(slope(), jpeg2000Encoder());
  const HostClip clip = open(description);
  HostJob roomy(clip);
  // The buffer keeps its real size while the job claims 2^32 + 100 bytes. The container's capacity
  // has to stop at UINT32_MAX, where a plain cast to 32 bits would leave 100.
  roomy.withBuffer(cpu.sizeFor(roomy)).outputSize = (uint64_t{1} << 32) + 100;
  ASSERT_EQ(cpu.run(roomy), STATUS_OK);
  EXPECT_EQ(roomy.container().capacity(), UINT32_MAX);

  // 65536 * 32770 * 2 is 2^32 + 262144. Cut to 32 bits, the size would look like 262144 + 4864 =
  // 267008 and seem to fit the buffer of 1 MiB.
  description.pictures[0].width = 65536;
  description.pictures[0].height = 32770;
  const Bytes huge = frameAtom(description);
  EXPECT_EQ(cpu.sizeFor(huge, DECODE_FULL_RES_PREMIUM), 0u);
  HostJob job(nullptr);
  job.withBuffer(1 << 20).outputSize = uint64_t{2} * 65536 * 32770 + 4864;
  EXPECT_EQ(cpu.submit(huge, job), STATUS_DECODE_FAILED);
  EXPECT_GT(K7Z_CGH(UINT64_MAX), UINT32_MAX);
}

TEST_F(AsyncFrames, TheTrackAndTheExtendedHighlightsChooseTheExposures) {
  const CodecPlanes bright = planesOfMosaic(slope()), dark = planesOfMosaic(slope(500));
  ClipDescription description = clipOfMosaic(slope(), jpeg2000Encoder());
  description.secondPictures = clipOfMosaic(slope(500), jpeg2000Encoder()).pictures;
  const HostClip dual = open(description);
  for (const uint64_t track : {0, 1}) {
    HostJob job(dual);
    job.exposureTrack = track;
    ASSERT_EQ(cpu.run(job), STATUS_OK);
    EXPECT_THAT(job.container().tags(), ElementsAre("IMGD", "RAW0"));
    EXPECT_LT(planeError(job.container().words("RAW0"), track == 0 ? bright : dark), 3);
  }

  description.version = 0x602;
  const HostClip extended = open(description);
  HostJob planes(extended, DECODE_HALF_RES_GOOD), parts(extended, DECODE_HALF_RES_GOOD);
  ASSERT_EQ(cpu.run(planes), STATUS_OK);
  EXPECT_THAT(planes.container().descriptor(), FieldsAre(21, 3, kWidth, kHeight, "DHRP", 18));
  EXPECT_LT(planeError(planes.container().words("RAW0"), bright), 3);
  EXPECT_LT(planeError(planes.container().words("RAW1"), dark), 3);
  ASSERT_EQ(gpu.run(parts), STATUS_OK);
  EXPECT_THAT(parts.container().descriptor(), FieldsAre(24, 0, kWidth, kHeight, "DHRP", 18));
  EXPECT_TRUE(endsWithStreamOf(ExtendedTileTable(parts.container().chunk("RAW1")), description.secondPictures[0]));

  HostJob quarter(extended, DECODE_QUARTER_RES_GOOD), switchedOff(extended);
  // The quarter size has to run before K7Z_ADE switches the extended highlights off on this clip.
  // After that call, a missing RAW1 would say nothing about the mode.
  ASSERT_EQ(cpu.run(quarter), STATUS_OK);
  ASSERT_TRUE(K7Z_ADE(extended, 0));
  ASSERT_EQ(cpu.run(switchedOff), STATUS_OK);
  for (const HostJob* job : {&quarter, &switchedOff}) EXPECT_THAT(job->container().tags(), ElementsAre("IMGD", "RAW0"));
}

TEST_F(AsyncFrames, Jpeg2000PartsComeWholeBehindAnExtendedTable) {
  const ClipDescription description = clipOfMosaic(slope(), jpeg2000Encoder({}, {.tileCount = 2, .margin = 16}));
  const HostClip clip = open(description);
  // The clip's margin of 16 is halved once at full size and once more for each further reduction:
  // 8, 4, 2, 1.
  const std::pair<DecodeMode, uint32_t> cases[] = {{DECODE_FULL_RES_PREMIUM, 8},
                                                   {DECODE_QUARTER_RES_GOOD, 4},
                                                   {DECODE_EIGHTH_RES_GOOD, 2},
                                                   {DECODE_SIXTEENTH_RES_GOOD, 1}};
  for (const auto& [mode, reducedMargin] : cases) {
    HostJob job(clip, mode);
    ASSERT_EQ(gpu.run(job), STATUS_OK);
    EXPECT_THAT(job.container().descriptor(), FieldsAre(24, 0, kWidth, kHeight, nameOfCode(mode), 0));
    const ExtendedTileTable table(job.container().chunk("RAW0"));
    EXPECT_THAT(table, FieldsAre(0x80, kWidth, kHeight, testing::IsEmpty(), testing::SizeIs(2)));
    // Each of the two tiles is 256 by 192. Halved, that is 128 by 96, and a margin of 8 on both
    // sides makes 144 by 112. These numbers stay the same in all four modes; just the reduced
    // margin changes.
    for (uint32_t i = 0; i < table.tiles.size(); ++i) {
      EXPECT_THAT(table.tiles[i], FieldsAre(256 * i, testing::Each(16), ElementsAre(128 * i, 144, 112),
                                            testing::Each(reducedMargin), testing::_));
    }
    EXPECT_TRUE(endsWithStreamOf(table, description.pictures[0]));
  }
}

TEST_F(AsyncFrames, DctPartsComeWithTheirIndexAndStillInTheirCurve) {
  const ClipDescription description = clipOfMosaic(slope(), dctEncoder());
  const Bytes& coded = description.pictures[0].tiles[0].components[0].data;
  const HostClip clip = open(description);
  // Evaluated from the left, 512 / 256 * 192 / 32 gives 12 blocks. The stream below then has 2 +
  // 44 * 12 * 4 = 2114 bytes before the coded data for four planes, or 1586 for three.
  constexpr size_t kBlocks = kWidth / 256 * kHeight / 32;
  for (const auto& [mode, planes] : {std::pair{DECODE_HALF_RES_PREMIUM, 4}, {DECODE_QUARTER_RES_GOOD, 3}}) {
    HostJob job(clip, mode);
    ASSERT_EQ(gpu.run(job), STATUS_OK);
    EXPECT_THAT(job.container().descriptor(), FieldsAre(26, 0, kWidth, kHeight, nameOfCode(mode), 0));
    EXPECT_EQ(littleEndianAt(job.container().decodeContext(), 24), 2u);
    const ExtendedTileTable table(job.container().chunk("RAW0"));
    ASSERT_THAT(table, FieldsAre(0x83, kWidth, kHeight, ElementsAre(coded.size()), testing::SizeIs(1)));
    ASSERT_EQ(table.tiles[0].stream.size(), 2 + 44 * kBlocks * planes + coded.size());
    // The first 16 bytes hold a checksum that the clip builder added.
    EXPECT_THAT(table.tiles[0].stream.last(coded.size() - 16), ElementsAreArray(coded.begin() + 16, coded.end()));
  }
}

TEST_F(AsyncFrames, AFrameInMemoryGivesTheSameAsItsClip) {
  const auto check = [&](const auto& decoder, const FrameEncoder& encoder) {
    const ClipDescription description = clipOfMosaic(slope(), encoder, {.interPlaneMode = 2});
    const HostClip clip = open(description);
    const Bytes atom = frameAtom(description);
    for (const DecodeMode mode : {DECODE_HALF_RES_GOOD, DECODE_EIGHTH_RES_GOOD}) {
      const HostStore store;
      HostJob fromClip(clip, mode), fromMemory(nullptr, mode);
      fromMemory.metadataStore = store;
      ASSERT_EQ(decoder.run(fromClip), STATUS_OK);
      ASSERT_EQ(decoder.run(fromMemory, atom), STATUS_OK);
      for (const char* tag : {"IMGD", "RAW0"})
        EXPECT_TRUE(fromMemory.container().words(tag) == fromClip.container().words(tag)) << tag;
      EXPECT_EQ(store.text("frame_edge_timecode"), "01:00:00:00");
      EXPECT_EQ(store.text("reel_id"), "");
    }
  };
  for (const FrameEncoder& encoder : {jpeg2000Encoder(), dctEncoder()}) {
    check(cpu, encoder);
    check(gpu, encoder);
  }
  // The wavelet goes to the CPU decoder alone, because the GPU one refuses that codec.
  check(cpu, waveletEncoder());
  // Beyond zero, both answers are whole MiB plus 4096 plus 4864. 1000 bytes give one MiB, and
  // 4194308 bytes, which are four MiB and 4 bytes, give five.
  EXPECT_THAT((std::array{K7Z_CGH(0), K7Z_CGH(1000), K7Z_CGH(4194308)}),
              ElementsAre(0, 1052672 + 4864, 5246976 + 4864));
}

}  // namespace
}  // namespace k7z::test
