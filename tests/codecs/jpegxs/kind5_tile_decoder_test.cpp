/*
 * Runs JPEG XS frame parts through the tile decoder and compares the float planes that reach a
 * sink with planes computed from the reference mosaics. A job states the plane size and black
 * level, createTileDecoder accepts or refuses it, and decodeJob calls, often on several threads,
 * deliver rows to one shared collector. The collector counts deliveries by row, so a row given
 * twice or not at all shows up. Other tests cover refusals, damaged streams and a freshly encoded
 * scene.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "codecs/tile_decoder.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "jpegxs_vectors.h"
#include "runtime/buffer_pool.h"

namespace k7z {
namespace {

using test::XsMargins;
using Planes = std::array<std::vector<float>, 4>;

// Rows may arrive from several threads in any order, so the mutex guards both the counts and the
// planes. Read the public members only after the decoding threads have been joined.
class PlaneCollector final : public FrameSink {
 public:
  explicit PlaneCollector(const OutputJob& job) : deliveries(job.planeHeight), width_(job.planeWidth) {}

  void putRows(const DecodedRows& rows) override {
    const std::lock_guard lock(mutex_);
    // A failed assertion returns here, before a row of the wrong width is copied.
    ASSERT_EQ(size_t(rows.width), width_);
    EXPECT_TRUE(rows.margins == Margins{} && rows.x == 0 && rows.strip == 1 && rows.strips == 1);
    ++deliveries.at(rows.row);
    for (size_t slot = 0; slot < 4; ++slot) {
      // A job with three planes leaves a slot null. Its plane then stays empty, as it does in
      // expectedPlanes.
      if (!rows.slots[slot]) continue;
      // The first row sizes the whole plane; later calls change nothing.
      planes[slot].resize(width_ * deliveries.size());
      std::copy_n(static_cast<const float*>(rows.slots[slot]), width_, &planes[slot][rows.row * width_]);
    }
  }
  bool finish(const FrameDecodeOptions*) override { return true; }

  Planes planes;
  std::vector<int> deliveries;  // of each row

 private:
  size_t width_;
  std::mutex mutex_;
};

OutputJob jobFor(size_t planeWidth, size_t planeHeight, size_t planeCount = 4) {
  OutputJob job;
  job.planeWidth = planeWidth;
  job.planeHeight = planeHeight;
  job.planeCount = planeCount;
  job.blackLevel = 4033;
  return job;
}

// The frame's size in the table is not used by this back-end.
test::Bytes partOf(const test::Bytes& stream, XsMargins margins = {}) {
  return test::jpegXsFramePart(stream, 0, 0, margins);
}

// How many of the jobs succeed, each on a thread of its own.
int runAtOnce(TileDecoder& decoder, FrameSink& sink, const OutputJob& job) {
  std::atomic<int> succeeded = 0;
  std::vector<std::jthread> threads;
  for (int n = 0; n < decoder.jobCount(); ++n)
    threads.emplace_back([&, n] { succeeded += decoder.decodeJob(sink, job, n); });
  // Destroying the jthreads joins them, so the count is final when it is read.
  threads.clear();
  return succeeded;
}

// `top` and `left` are in samples of the given mosaic.
Planes expectedPlanes(const test::XsMosaic& mosaic, const OutputJob& job, size_t top, size_t left, size_t step) {
  Planes planes;
  for (size_t slot = 0; slot < job.planeCount; ++slot) {
    for (size_t y = 0; y < job.planeHeight; ++y) {
      for (size_t n = 0; n < job.planeWidth; ++n) {
        // Slots 0 and 1 come from the column before `left`, 2 and 3 from `left` itself; odd slots
        // are one row lower. With top and left at 6, slot 0 starts at row 6, column 5 and slot 3
        // at row 7, column 6. `left` must be at least 1, or the unsigned column wraps.
        const size_t row = top + 2 * step * y + slot % 2, column = left + 2 * step * n - (slot < 2);
        // Stays in float because the planes are compared for exact equality. Black level 4033
        // takes 3969 / 65536 off, and light at or below zero becomes -0.5.
        const float light = std::ldexp(float(mosaic.samples.at(row * mosaic.width + column)), -mosaic.depth) +
                            (64.0f - float(job.blackLevel)) / 65536;
        planes[slot].push_back(light <= 0 ? -0.5f : std::sqrt(light) - 0.5f);
      }
    }
  }
  return planes;
}

TEST(Kind5TileDecoder, DeliversTheRowsOfEveryDecodeSize) {
  constexpr XsMargins kMargins{.top = 6, .bottom = 2, .left = 6, .right = 2};
  // The divisor is 2 * step, doubled again for the half-size mosaic: 2 * 4 * 2 = 16 in the last
  // row. The margin of 6 would be 3 at half size, and the planes start at 2, on a whole cell.
  const struct {
    size_t divisor;  // of the picture's size, which gives the planes'
    size_t planeCount;
    bool halfSize;
    size_t margin;
    size_t step;
  } kSizes[] = {{2, 4, false, 6, 1}, {4, 3, true, 2, 1}, {8, 3, true, 2, 2}, {16, 3, true, 2, 4}};
  for (const char* name : {"high_quadratic_14", "high_low_rate_12", "light_inline_12", "all_wavelet_one_slice_14"}) {
    const test::Bytes part = partOf(test::xsStream(name), kMargins);
    const test::XsMosaic full = test::xsMosaic(name, false);
    for (const auto& size : kSizes) {
      for (const int threads : {1, 3, 40}) {
        SCOPED_TRACE(testing::Message() << name << ", 1/" << size.divisor << ", " << threads << " threads");
        OutputJob job = jobFor((full.width - 8) / size.divisor, (full.height - 8) / size.divisor, size.planeCount);
        const auto decoder = createTileDecoder(part, job, threads);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(job.sampleEncoding, SampleEncoding::kSquareLaw65536);
        PlaneCollector sink(job);
        // Forty threads still give only 32 jobs.
        EXPECT_EQ(runAtOnce(*decoder, sink, job), std::min(threads, 32));
        EXPECT_THAT(sink.deliveries, testing::Each(1));
        EXPECT_EQ(sink.planes,
                  expectedPlanes(test::xsMosaic(name, size.halfSize), job, size.margin, size.margin, size.step));
      }
    }
  }
}

TEST(Kind5TileDecoder, AnyOneSliceFinishesTheFrameAndASteadyDecodeTakesNoNewMemory) {
  const test::Bytes part = partOf(test::xsStream("high_quadratic_14"));
  size_t allocations = 0;
  for (int slice = 0; slice < 5; ++slice) {
    OutputJob job = jobFor(98, 48);
    const auto decoder = createTileDecoder(part, job, 5);
    PlaneCollector sink(job);
    // A single call delivers the whole frame although the decoder was made for five slices. The
    // next slice then succeeds without delivering a row again.
    EXPECT_TRUE(decoder->decodeJob(sink, job, slice));
    EXPECT_EQ(sink.planes, expectedPlanes(test::xsMosaic("high_quadratic_14", false), job, 0, 4, 1));
    EXPECT_TRUE(decoder->decodeJob(sink, job, (slice + 1) % 5));
    EXPECT_THAT(sink.deliveries, testing::Each(1));
    // Taken after the first round, which may fill the pool. The four later rounds, each with a new
    // decoder, must not add to it.
    if (slice == 0) allocations = BufferPool::usage().allocations;
  }
  EXPECT_EQ(BufferPool::usage().allocations, allocations);
}

TEST(Kind5TileDecoder, RefusesWhatItCannotDeliver) {
  const test::Bytes stream = test::xsStream("high_quadratic_14");  // 200 x 96
  const auto accepts = [](const test::Bytes& part, OutputJob job) {
    return createTileDecoder(part, job, 2) != nullptr;
  };
  // Without margins the planes start at column 4, so 4 + 2 * 98 = 200 uses the full width. A top
  // margin of 2 leaves 94 rows, enough for 47 and not 48. The wrapping width would look like 98 if
  // cut to 32 bits.
  const struct {
    const char* what;
    XsMargins margins;
    size_t planeWidth, planeHeight;
    bool accepted;
  } kCases[] = {
      {"all that there is", {}, 98, 48, true},
      {"a left margin of one cell", {.left = 2}, 99, 48, false},
      {"a column too many", {}, 99, 48, false},
      {"a row too many", {.top = 2}, 98, 48, false},
      {"all of the half size", {}, 49, 24, true},
      {"a row too many at half size", {}, 49, 25, false},
      {"wider than half size, so a step of 0", {}, 60, 24, false},
      {"no columns", {}, 0, 48, false},
      {"no rows", {}, 98, 0, false},
      {"a width that wraps", {}, (size_t{1} << 32) + 98, 48, false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(accepts(partOf(stream, c.margins), jobFor(c.planeWidth, c.planeHeight)), c.accepted) << c.what;

  // integerRows is copied before the black level is cleared, so each job differs from an accepted
  // one in a single field.
  OutputJob noBlack = jobFor(98, 48), integerRows = noBlack;
  noBlack.blackLevel = 0;
  integerRows.colorVersion = 2;
  EXPECT_FALSE(accepts(partOf(stream), noBlack));
  EXPECT_FALSE(accepts(partOf(stream), integerRows));
  EXPECT_FALSE(accepts(partOf(test::xsStream("not_cfa_rgb_10")), jobFor(14, 8)));

  test::Bytes flipped = partOf(stream), twoTiles = flipped;
  flipped[1] |= 0x10;
  EXPECT_FALSE(accepts(flipped, jobFor(98, 48)));
  twoTiles[0] = 2;
  // The second entry is a copy of the first and goes right behind it, ahead of the stream data.
  // The table must still parse, or the refusal would say nothing about having two tiles.
  twoTiles.insert(twoTiles.begin() + 16, flipped.begin() + 6, flipped.begin() + 16);
  twoTiles[17] = 100;
  twoTiles.insert(twoTiles.end(), stream.begin(), stream.end());
  ASSERT_TRUE(parseTileTable(twoTiles));
  EXPECT_FALSE(accepts(twoTiles, jobFor(98, 48)));
}

TEST(Kind5TileDecoder, EverySliceFailsOnADamagedFrame) {
  // badPacket is copied before the cut. In both streams the headers are intact, so a decoder is
  // created and the failure comes only with decodeJob, for each slice in turn.
  test::Bytes cutOff = test::xsStream("main_full_12"), badPacket = cutOff;
  cutOff.resize(1000);
  badPacket[158] = 0xFF;
  for (const test::Bytes& stream : {cutOff, badPacket}) {
    const test::Bytes part = partOf(stream);
    OutputJob job = jobFor(30, 16);
    const auto decoder = createTileDecoder(part, job, 3);
    ASSERT_TRUE(decoder);
    PlaneCollector sink(job);
    for (const int slice : {2, 0, 1}) EXPECT_FALSE(decoder->decodeJob(sink, job, slice));
  }
}

TEST(Kind5TileDecoder, AnEncodedSceneComesBackInTheSinksPattern) {
  constexpr uint16_t kRed = 9000, kGreen = 5000, kBlue = 2000;
  test::XsMosaic mosaic{68, 16};
  // The index is 0 for red, 1 for green and 2 for blue, which lays out red-green rows above
  // green-blue ones. The width of 68 is 4 + 2 * 32, as the planes start at column 4.
  for (int i = 0; i < 68 * 16; ++i) mosaic.samples.push_back(std::array{kRed, kGreen, kBlue}[i % 2 + i / 68 % 2]);
  const test::Bytes part = partOf(test::encodeJpegXs(mosaic));
  OutputJob job = jobFor(32, 8);
  PlaneCollector sink(job);
  ASSERT_EQ(runAtOnce(*createTileDecoder(part, job, 1), sink, job), 1);
  const auto allNear = [](int sample) {
    // Four times the 14-bit sample puts it on the 16-bit scale, where 3969 is the black level less
    // 64. Red gives sqrt(32031 / 65536) - 0.5, about 0.199.
    return testing::Each(testing::FloatNear(std::sqrt(float(4 * sample - 3969) / 65536) - 0.5f, 1e-3f));
  };
  EXPECT_THAT(sink.planes, testing::ElementsAre(allNear(kGreen), allNear(kBlue), allNear(kRed), allNear(kGreen)));
}

}  // namespace
}  // namespace k7z
