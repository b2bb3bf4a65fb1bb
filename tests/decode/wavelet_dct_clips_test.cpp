// Wavelet and DCT clips from the file to the 16-bit planes R, G1, B, G2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "codecs/dct/block_index.h"
#include "codecs/tile_decoder.h"
#include "container/clip_file_set.h"
#include "container/frame/frame_visitor.h"
#include "metadata/clip_info.h"
#include "metadata/metadata_store.h"
#include "rawproc/sinks/bayer_plane_sink.h"
#include "rawproc/sinks/fixed_point_sink_adapter.h"
#include "support/clip_builder.h"
#include "support/dct_encoder.h"
#include "support/pgm.h"
#include "support/test_data.h"
#include "support/wavelet_encoder.h"

namespace k7z::test {
namespace {

// Keeps a clip open and gives its frames either as codec input or as decoded planes. Each call
// reads its frame afresh into a local ClipInfo, so the clip's own info_ is not changed by it.
class OpenClip {
 public:
  // A constructor cannot use the ASSERT macros, which return a value, so a failed open is recorded
  // here and the test goes on to fail at its first read.
  explicit OpenClip(const std::string& path) { EXPECT_EQ(files_.open(path, info_, store_), OPEN_OK) << path; }

  Bytes codecInput(uint64_t frame, uint32_t outputLevel = 0) {
    Bytes part(files_.videoBufferSize());
    ClipInfo frameInfo;
    // The buffer starts at the largest size and is then cut to the number of bytes read; the read
    // finishes before resize runs.
    part.resize(files_.readCodestream(VideoStream::A, frame, part, outputLevel, frameInfo, nullptr));
    return part;
  }

  // Empty if the decode fails.
  std::vector<uint16_t> planes(uint64_t frame, size_t width, size_t height) {
    ClipInfo frameInfo;
    const auto part = files_.readCodestreamToScratch(VideoStream::A, frame, frameInfo, nullptr);
    // Room for four planes, stored one after the other.
    std::vector<uint16_t> samples(4 * width * height);
    // The requested plane size goes into the job, and a smaller one than the clip's own asks for a
    // reduced decode. Variant 0 selects the DCT curve and other variants the square law.
    OutputJob job{
        .planeWidth = width,
        .planeHeight = height,
        .planeCount = 4,
        .interPlaneMode = static_cast<int32_t>(frameInfo.codecVariant),
        .sampleEncoding = frameInfo.codecVariant ? SampleEncoding::kSquareLaw65536 : SampleEncoding::kDctCurve,
        .outputBuffer = samples.data(),
        .outputFormat = OUTPUT_RAW_PLANES};
    BayerPlaneSink planeSink(job);
    FixedPointSinkAdapter adapter(job, planeSink);
    // Wavelet parts reach the plane sink through the adapter, other parts directly. The cast is
    // needed to give both branches one type.
    FrameSink& sink = codecKindOfPart(part) == CODEC_WAVELET ? static_cast<FrameSink&>(adapter) : planeSink;
    const auto decoder = createTileDecoder(part, job, 4);
    // The sink has to be attached before the first job is decoded.
    if (!decoder || !decoder->attachSink(sink)) return {};
    for (int n = 0; n < decoder->jobCount(); ++n)
      if (!decoder->decodeJob(sink, job, n)) return {};
    return samples;
  }

 private:
  // open() fills these two by reference. Being declared before files_, they are destroyed after
  // it.
  ClipInfo info_;
  MetadataStore store_;
  ClipFileSet files_;
};

constexpr char kWaveletClip[] = "clips/wavelet/C056_C078_1112QR_001.K7Z";
constexpr char kDctClip[] = "clips/dct/D090_C001_0229K9_001.K7Z";

TEST(WaveletDctClips, ClipsOfAnotherWriterGiveTheirPlanes) {
  // Each plane has half the sides of the 288 by 144 picture.
  constexpr size_t kWidth = 144;
  constexpr size_t kHeight = 72;
  const struct {
    const char* clip;
    const char* planes;
    int tolerance;
  } cases[] = {{kWaveletClip, "clips/wavelet/frame0.pgm", 1}, {kDctClip, "clips/dct/frame0.pgm", 0}};
  for (const auto& [path, planes, tolerance] : cases) {
    OpenClip clip(testDataPath(path));
    const std::vector<uint16_t> first = clip.planes(1, kWidth, kHeight);
    ASSERT_FALSE(first.empty()) << path;
    const std::vector<uint16_t> expected = readPgm(planes).samples;
    ASSERT_EQ(first.size(), expected.size()) << path;
    for (size_t i = 0; i < first.size(); ++i) ASSERT_NEAR(first[i], expected[i], tolerance) << path << ", sample " << i;

    // The patches, a quarter of the width each, move one place to the right with each frame.
    for (size_t frame = 0; frame < 3; ++frame) {
      // Reduction 3 asks for planes of 18 by 9 samples. Both sides divide evenly by 8, so the
      // stacked planes still begin on whole rows.
      for (size_t reduction = 0; reduction <= 3; ++reduction) {
        const size_t width = kWidth >> reduction;
        const std::vector<uint16_t> moved = clip.planes(frame + 1, width, kHeight >> reduction);
        ASSERT_FALSE(moved.empty()) << path;
        // Patches are 36 samples wide, so 18, 54 and so on hit their centres, away from blurred
        // edges. The rows run through all four planes: 90 is row 18 of the second. With frame 1, x
        // = 126 wraps to 162 % 144 = 18, which is column 2 at reduction 3.
        for (size_t y = 18; y < 4 * kHeight; y += 36)
          for (size_t x = 18; x < kWidth; x += 36)
            EXPECT_NEAR(moved[(y >> reduction) * width + ((x + 36 * frame) % kWidth >> reduction)],
                        first[y * kWidth + x], 700)
                << path << ", frame " << frame << ", reduction " << reduction << " at " << x << ", " << y;
      }
    }
  }
}

TEST(WaveletDctClips, BuiltClipsGiveBackTheirScene) {
  // Half of 302 by 118 is 151 by 59, odd on both sides, so the codecs must handle blocks that the
  // picture does not fill.
  SensorMosaic mosaic{.width = 302, .height = 118};
  // Adds a level per mosaic position, a ramp, fine texture and a step below row 70. The sum stays
  // under 60077, so the cast to 16 bits cannot wrap.
  for (uint32_t y = 0; y < mosaic.height; ++y)
    for (uint32_t x = 0; x < mosaic.width; ++x)
      mosaic.samples.push_back(
          static_cast<uint16_t>(9000 * (x % 2) + 17000 * (y % 2) + 80 * x + y * x % 997 + 9000 * (y > 70)));

  const struct {
    const char* name;
    FrameEncoder encoder;
    uint8_t interPlaneMode;
    double error;  // root mean square, in 16-bit codes
  } cases[] = {
      {"wavelet", waveletEncoder(), 0, 2.5},
      {"wavelet of 3 levels", waveletEncoder({.levels = 3, .scaleMode = 0, .step = 40}), 2, 25},
      {"DCT", dctEncoder(), 1, 10},
      {"DCT version 1, through the curve", dctEncoder({.version = 1, .scale = 3}), 0, 20},
  };
  for (const auto& [name, encoder, interPlaneMode, error] : cases) {
    const TempFolder folder;
    // The source planes use the same inter-plane mode as the clip, so the difference measured
    // below comes from the coding and not from a different plane layout.
    const CodecPlanes source = planesOfMosaic(mosaic, {.interPlaneMode = interPlaneMode});
    OpenClip clip(writeClip(clipOfMosaic(mosaic, encoder, {.interPlaneMode = interPlaneMode}), folder.path()));
    const std::vector<uint16_t> decoded = clip.planes(1, source.width, source.height);
    ASSERT_FALSE(decoded.empty()) << name;
    // Set once, outside the plane loop: the decoded planes lie one after the other in the order of
    // source.planes.
    auto sample = decoded.begin();
    for (const std::vector<uint16_t>& plane : source.planes) {
      double sum = 0;
      for (const uint16_t code : plane) sum += std::pow(*sample++ - code, 2);
      // Each plane is judged alone, so a bad one cannot be averaged away by the other three.
      EXPECT_LT(std::sqrt(sum / static_cast<double>(plane.size())), error) << name;
    }
  }
}

TEST(WaveletDctClips, TheGpuHandOffPutsTheSeekIndexBeforeADctStream) {
  constexpr size_t kBlocks = 10;
  // The three parts make 24 bytes, and 34 when extended.
  constexpr size_t kTableSize = 6 + 10 + 8;  // 10 more when extended
  OpenClip clip(testDataPath(kDctClip));
  // Level 0 gives the table followed directly by the stream, so cutting off 24 bytes leaves the
  // bare DCT stream.
  const Bytes plain = clip.codecInput(1);
  ASSERT_GT(plain.size(), kTableSize);
  const Bytes stream(plain.begin() + kTableSize, plain.end());
  // The base GPU level is indexed for four planes, the level two above it for three.
  for (const auto& [level, planes] : {std::pair{kGpuOutputLevel, 4u}, {kGpuOutputLevel + 2, 3u}}) {
    // Sizes of the index: 2 + 44 * 10 * 4 = 1762 bytes for four planes and 1322 for three.
    Bytes expected(2 + 44 * kBlocks * planes);
    ASSERT_EQ(buildKind3BlockIndex(expected, stream, planes == 3), expected.size());
    expected.insert(expected.end(), stream.begin(), stream.end());
    const Bytes extended = clip.codecInput(1, level);
    // The parts must be the extended table, the index and the unchanged stream. The table is
    // checked by its length alone, since the comparison below covers just the bytes after it.
    ASSERT_EQ(extended.size(), kTableSize + 10 + expected.size());
    EXPECT_TRUE(std::ranges::equal(std::span(extended).last(expected.size()), expected));
  }
}

}  // namespace
}  // namespace k7z::test
