/*
 * Checks how the tile decoder joins tiles, margins, flips and reduced sizes into planes, how it
 * numbers strips and jobs, and that it returns the memory it borrows. The geometry tests encode a
 * slope whose value is known at each position, wrap the codestreams in a tile table and compare
 * the decoded planes with the same formula. The gathering sink leaves NaN in gaps and where two
 * tiles overlap, and largestError turns NaN into infinity, so one comparison covers both placement
 * and values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "codecs/tile_decoder.h"
#include "image/output_job.h"
#include "j2k_decoding.h"
#include "runtime/buffer_pool.h"
#include "support/j2k_encoder.h"

namespace k7z::test {
namespace {

// Both sizes divide by 8, so the planes come out even at each discard tested, down to 75 x 34.
constexpr int kWidth = 600;
constexpr int kHeight = 272;

// The wavelet keeps a slope as it is, so a reduced plane holds every 2^n-th sample, except at the mirrored edges.
float slope(int plane, int x, int y) { return 0.05f * float(plane) + float(x) / 2000 - float(y) / 1000 - 0.1f; }

// Takes the columns that the strip contributes, without margins. The margins continue the slope,
// even outside the plane, so overlapping tiles agree: 400 to 600 with a left margin of 16 is
// encoded 216 wide and placed at 384.
J2kStrip stripOfSlope(int first, int end, Margins margins) {
  J2kPicture picture{
      margins.left + end - first + margins.right, margins.top + kHeight + margins.bottom, {{}, {}, {}, {}}};
  for (int plane = 0; plane < 4; ++plane)
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        picture.planes[size_t(plane)].push_back(slope(plane, first - margins.left + x, y - margins.top));
  return {encodeCameraStream(picture, {.step = 1.0 / 65536}).codestream(), std::max(first - margins.left, 0), margins};
}

template <class Expected>
float largestError(const J2kResult& result, Expected expected) {
  // An empty result also gives 0, so callers check the size as well.
  float largest = 0;
  for (size_t plane = 0; plane < result.planes.size(); ++plane) {
    for (int i = 0; i < result.width * result.height; ++i) {
      const float error =
          std::abs(result.planes[plane][size_t(i)] - expected(int(plane), i % result.width, i / result.width));
      // std::max would drop a NaN in its second argument, so a sample missing or delivered twice
      // is made infinite here and stays so.
      largest = std::isnan(error) ? INFINITY : std::max(largest, error);
    }
  }
  return largest;
}

// The test sink keeps the bottom margin, which a real one drops by the plane's height.
TEST(J2kTileDecoder, OverlappingTilesMakeOnePictureAtEverySize) {
  const Bytes part = withTileTable(kWidth, kHeight, 0,
                                   {stripOfSlope(400, 600, {8, 0, 16, 0}), stripOfSlope(0, 160, {8, 0, 0, 16}),
                                    stripOfSlope(160, 400, {8, 0, 16, 16})});
  for (const int discard : {0, 1, 2, 3}) {
    SCOPED_TRACE(discard);
    const J2kResult result = decodeJ2k(part, {kWidth, kHeight, 3, discard, true, 4, SliceOrder::kConcurrent}).value();
    ASSERT_EQ(std::tuple(result.width, result.height, result.planes.size()),
              std::tuple(kWidth >> discard, kHeight >> discard, 3u));
    EXPECT_LT(largestError(result, [&](int plane, int x, int y) { return slope(plane, x << discard, y << discard); }),
              discard == 0 ? 1e-4f : 2e-3f);
    std::set<std::tuple<int, int, int>> strips;
    // Strips count from the left although the table lists the rightmost first. The positions 0,
    // 144 and 384 divide by 8, so the shift restores them exactly, and the set merges the many
    // calls for one strip.
    for (const DecodedRows& call : result.calls) strips.insert({call.strip, call.strips, call.x << discard});
    EXPECT_EQ(strips, (decltype(strips){{1, 3, 0}, {2, 3, 144}, {3, 3, 384}}));
  }
}

// Rounded as they stand, these margins give column 150 to both tiles at discard 1, and the last to none at discard 3.
TEST(J2kTileDecoder, EveryColumnComesOnceWhereMarginsDoNotHalveEvenly) {
  const Bytes part =
      withTileTable(kWidth, kHeight, 0, {stripOfSlope(0, 301, {0, 0, 0, 7}), stripOfSlope(301, 600, {0, 0, 4, 0})});
  for (const int discard : {0, 1, 2, 3}) {
    SCOPED_TRACE(discard);
    // At discard 1, column 150 stands for sample 300 in the first tile and column 151 for sample
    // 302 in the second. A column given to both or to neither fails as infinite error.
    const J2kResult result = decodeJ2k(part, {kWidth, kHeight, 1, discard}).value();
    ASSERT_EQ(result.width, kWidth >> discard);
    EXPECT_LT(largestError(result, [&](int plane, int x, int y) { return slope(plane, x << discard, y << discard); }),
              5e-3f);
  }
}

TEST(J2kTileDecoder, TwoMirroredTilesChangePlaces) {
  const Bytes part = withTileTable(kWidth, kHeight, kFlipHorizontal | kFlipVertical,
                                   {stripOfSlope(0, 300, {}), stripOfSlope(300, 600, {})});
  // The strip encoded from columns 0 to 299 must now fill 300 to 599, each line reversed, and the
  // top line comes from row 271.
  const J2kResult result = decodeJ2k(part, {kWidth, kHeight, 4}).value();
  ASSERT_EQ(result.width, kWidth);
  EXPECT_LT(largestError(result, [](int plane, int x, int y) { return slope(plane, kWidth - 1 - x, kHeight - 1 - y); }),
            1e-4f);
}

TEST(J2kTileDecoder, TileColumnsOfACodestreamAreStrips) {
  const Bytes stream = j2kVector("older97.j2k");
  const J2kResult whole = decodeJ2k(stream, {150, 45}).value();
  // Margins of 4 and 6 leave 150 - 10 = 140 columns, the first being column 4 of the whole
  // picture. Cropping must not alter a sample, hence an error of exactly 0.
  const J2kResult cropped = decodeJ2k(withTileTable(150, 45, 0, {{stream, 0, {0, 0, 4, 6}}}), {150, 45}).value();
  ASSERT_EQ(cropped.width, 140);
  EXPECT_EQ(largestError(cropped, [&](int, int x, int y) { return whole.planes[0][size_t(150 * y + x + 4)]; }), 0);

  // Strip numbers follow the place in the output, so the tile columns of 75 samples still count
  // from the left after mirroring.
  const J2kResult mirrored = decodeJ2k(withTileTable(150, 45, kFlipHorizontal, {{stream}}), {150, 45}).value();
  for (const J2kResult* result : {&whole, &mirrored})
    for (const DecodedRows& call : result->calls)
      EXPECT_EQ(std::pair(call.strip, call.strips), std::pair(1 + call.x / 75, 2));
}

TEST(J2kTileDecoder, AStreamWithTooFewLevelsDeliversItsSmallestResolution) {
  // A codestream rounds reduced sizes up: 132 / 16 gives 9 and 70 / 16 gives 5, so decoding stops
  // after four halvings although five are asked for.
  const J2kResult result = decodeJ2k(j2kVector("basic12.j2k"), {132, 70, 1, 5}).value();
  EXPECT_EQ(std::pair(result.width, result.height), std::pair(9, 5));
}

TEST(J2kTileDecoder, HasOneJobForEachTileAndThread) {
  // The job numbers tried below are out of range, so delivering rows at all is a failure.
  struct : FrameSink {
    void putRows(const DecodedRows&) override { ADD_FAILURE(); }
    bool finish(const FrameDecodeOptions*) override { return true; }
  } sink;
  const Bytes tile = j2kVector("tiny.j2k");
  const Bytes part = withTileTable(14, 3, 0, {{tile, 0}, {tile, 7}});
  OutputJob job{.planeWidth = 14, .planeHeight = 3, .planeCount = 4};
  const std::unique_ptr<TileDecoder> decoder = createTileDecoder(part, job, 6);
  // Two tiles times six threads make jobs 0 to 11, which puts -1 and 12 just outside.
  ASSERT_EQ(decoder->jobCount(), 12);
  EXPECT_FALSE(decoder->decodeJob(sink, job, -1));
  EXPECT_FALSE(decoder->decodeJob(sink, job, 12));
}

TEST(J2kTileDecoder, ASteadyDecodeOnlyBorrowsMemory) {
  const Bytes stream = j2kVector("basic16.j2k");
  // The first decode fills the pool. The second must find all its buffers there, leaving the
  // allocation count as it was, and hand them back, leaving the loaned bytes as they were.
  ASSERT_TRUE(decodeJ2k(stream, {163, 91, 4}));
  const BufferPool::Usage before = BufferPool::usage();
  ASSERT_TRUE(decodeJ2k(stream, {163, 91, 4}));
  EXPECT_EQ(BufferPool::usage().allocations, before.allocations);
  EXPECT_EQ(BufferPool::usage().loanedBytes, before.loanedBytes);
}

}  // namespace
}  // namespace k7z::test
