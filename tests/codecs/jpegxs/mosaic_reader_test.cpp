/*
 * Decodes JPEG XS streams into whole mosaics and checks that the result does not depend on how the
 * rows are fetched. A Codestream parses the bytes, a MosaicReader yields one row of Bayer cells at
 * a time, and Picture spreads it over two rows of samples. Rows are read in order, shuffled, or
 * shared among threads that have a reader each but one stream and one picture. Further tests
 * damage or patch streams and look at the complaint, or encode random mosaics and expect them
 * back.
 */
#include "codecs/jpegxs/mosaic_reader.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>

#include "codecs/jpegxs/row_shares.h"
#include "jpegxs_vectors.h"
#include "support/simd_targets.h"

namespace k7z::jpegxs {
namespace {

using test::xsMosaic;
using test::xsStream;
using Samples = std::vector<uint16_t>;
using Stream = std::vector<uint8_t>;

// Samples start as 0xDEAD, so a row that is never read shows up in the comparison. Threads may
// share a picture without a lock as long as they read different cell rows, which write to separate
// samples.
struct Picture {
  Picture(const Codestream& stream, Resolution resolution)
      : size(mosaicSize(stream.header(), resolution)), samples(size_t(size.width) * size.height, 0xDEAD) {}

  // Rounds up, since at an odd height the last cell row has only one row of samples. read() stops
  // at the height for the same reason.
  int cellRows() const { return (size.height + 1) / 2; }

  void read(MosaicReader& reader, int cellRow) {
    const CellRow cells = reader.read(cellRow);
    for (int y = 2 * cellRow; y < std::min(2 * cellRow + 2, size.height); ++y)
      for (int x = 0; x < size.width; ++x) samples[size_t(y) * size.width + x] = cells[y % 2][x % 2][x / 2];
  }

  // Has to be declared before samples, whose length is computed from it.
  MosaicSize size;
  Samples samples;
};

Samples decode(const Stream& bytes, Resolution resolution = Resolution::kFull) {
  const Codestream stream(bytes);
  Picture picture(stream, resolution);
  MosaicReader reader(stream, resolution);
  for (int y = 0; y < picture.cellRows(); ++y) picture.read(reader, y);
  return picture.samples;
}

// An exception that leaves a thread ends the process, so this is for streams that are known to
// decode.
Samples decodeOnThreads(const Stream& bytes, Resolution resolution, int workers) {
  const Codestream stream(bytes);
  Picture picture(stream, resolution);
  RowShares shares(picture.cellRows(), workers);
  std::vector<std::optional<RowShares::Rows>> starts;  // taken up front, or the first thread would do it all
  for (int worker = 0; worker < workers; ++worker) starts.push_back(shares.first(worker));
  std::vector<std::jthread> threads;
  for (const auto& start : starts) {
    // `start` is captured by value. With more workers than shares it can be empty, and then the
    // loop does not run.
    threads.emplace_back([&, start] {
      MosaicReader reader(stream, resolution);
      for (auto rows = start; rows; rows = shares.next(*rows))
        for (int y = rows->first; y < rows->end; ++y) picture.read(reader, y);
    });
  }
  // Joins the threads before the samples are returned.
  threads.clear();
  return picture.samples;
}

// One reader gets the rows in random order, so it has to cope with jumps forwards and backwards.
// The seed is fixed, and a failure repeats.
Samples decodeShuffled(const Stream& bytes, Resolution resolution) {
  const Codestream stream(bytes);
  Picture picture(stream, resolution);
  std::vector<int> order(picture.cellRows());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::shuffle(order, std::mt19937(1));
  MosaicReader reader(stream, resolution);
  for (const int y : order) picture.read(reader, y);
  return picture.samples;
}

// Why the stream is refused or fails; empty if it decodes.
std::string complaintAbout(const Stream& bytes, Resolution resolution = Resolution::kFull) {
  try {
    decode(bytes, resolution);
    return "";
  } catch (const StreamError& error) {
    return error.what();
  }
}

class JpegXsVector : public testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(, JpegXsVector, testing::ValuesIn(test::kXsVectors),
                         [](const auto& row) { return row.param; });

TEST_P(JpegXsVector, MatchesBitForBitHoweverItIsRead) {
  const Stream bytes = xsStream(GetParam());
  for (const Resolution resolution : {Resolution::kFull, Resolution::kHalf}) {
    SCOPED_TRACE(resolution == Resolution::kFull ? "full size" : "half size");
    const Samples expected = xsMosaic(GetParam(), resolution == Resolution::kHalf).samples;
    test::forEachSimdTarget([&](const char* target) {
      // Overwrites idle pool memory before the decodes, so that leftovers of the last target's
      // correct result cannot hide a sample that was not computed.
      BufferPool::fillIdleBlocks(0xA5);
      for (const int workers : {1, 3, 32})
        EXPECT_EQ(decodeOnThreads(bytes, resolution, workers), expected) << target << ", " << workers << " workers";
      EXPECT_EQ(decodeShuffled(bytes, resolution), expected) << target;
    });
  }
}

// The sanitizers are the judges here: any exception but StreamError, or any stray access, fails the test.
TEST_P(JpegXsVector, FailsOrDecodesWhenDamaged) {
  const Stream bytes = xsStream(GetParam());
  // Tries each length in the first 200 bytes and near the end, and steps by 37 between them. The
  // full length is left out, so even a stream that lacks only its last byte must be refused.
  for (size_t size = 0; size < bytes.size(); size += size < 200 || size + 40 > bytes.size() ? 1 : 37)
    ASSERT_NE(complaintAbout(Stream(bytes.begin(), bytes.begin() + size)), "") << size;

  std::mt19937 random(7);
  int decoded = 0;
  for (int trial = 0; trial < 600; ++trial) {
    Stream damaged = bytes;
    // A third of the trials strike only the first 200 bytes, where the headers are, so a stream
    // must be at least that long. Four trials in five flip single bits; the others change a byte
    // at random.
    const size_t reach = trial % 3 == 0 ? 200 : bytes.size();
    for (int hits = 1 + trial % 4; hits > 0; --hits)
      damaged[random() % reach] ^= trial % 5 ? 1 << random() % 8 : random();
    decoded += complaintAbout(damaged, random() % 2 ? Resolution::kFull : Resolution::kHalf).empty();
  }
  // Both outcomes must occur, or the damage would have tested only the refusals or only the
  // decoding.
  EXPECT_GT(decoded, 0);
  EXPECT_LT(decoded, 600);
}

TEST(JpegXs, RefusesAnRgbStream) {
  EXPECT_EQ(complaintAbout(xsStream("not_cfa_rgb_10")), "not colour-filter-array data");
}

// main_full_12 has its picture header's fields from byte 11, CDT at 35, WGT at 47, CWD at 83, CTS at 88, CRG at 94, a
// comment at 114, the slice header at 142, the first precinct at 148 and that one's first packet at 157.
TEST(JpegXs, NamesWhatIsWrongWithAStream) {
  // A patch overwrites bytes and never moves them, so the offsets above hold for each row.
  // Changing the second byte of a marker changes its kind: 0x15 at 89 turns CTS into a comment and
  // leaves a segment missing, while 0x18 at 115 turns the comment into a second CTS. Complaints
  // are compared word for word.
  const struct {
    size_t offset;
    Stream patch;
    const char* complaint;
  } kCases[] = {
      {11, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},  // length, profile and level do not matter
      {19, {0xFF, 0xFF, 0xFF, 0xFF}, "stream too short for its picture"},
      {19, {0, 3}, "picture too small"},
      {19, {0, 35, 0, 16, 0, 1}, "last precinct too narrow"},
      {25, {0, 0}, "empty slices"},
      {27, {3}, "a mosaic has four components"},
      {28, {8}, "unknown coding layout"},
      {30, {21}, "unsupported working range"},
      {31, {0x94}, "too many fraction bits"},
      {33, {0x61}, "unsupported wavelet levels"},
      {33, {0x12}, "unsupported wavelet levels"},
      {33, {0x31}, "weights do not match the bands"},
      {34, {0x48}, "unknown coding mode"},
      {41, {13}, "unsupported depth"},
      {42, {0x21}, "subsampled component"},
      {87, {4}, "no component has a wavelet"},
      {89, {0x15}, "segment missing"},
      {92, {1}, "unknown colour transform"},
      {99, {1}, "not a Bayer pattern"},
      {115, {0x1A}, "unknown marker"},
      {115, {0x18}, "segment given twice"},
      {116, {0, 1}, "segment length under 2"},
      {147, {1}, "slices cut off or out of step"},
      {1535, {0x10}, "slices cut off or out of step"},
      {153, {0x40}, "prediction across a slice border"},
      {157, {0x80, 0xFF}, "length runs past the end"},
      {157, {0x80, 0x22}, "data part too short"},
      {159, {0x00, 0x28}, "count part too short"},
      {157, {0x00, 0x23, 0x00, 0x30, 0x00, 0xFF, 0xF8, 0, 0, 0, 0}, "bit-plane count too large"},
      {157, {0x00, 0x23, 0x00, 0x30, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "count part too short"},
  };
  for (const auto& [offset, patch, complaint] : kCases) {
    Stream bytes = xsStream("main_full_12");
    std::ranges::copy(patch, bytes.begin() + offset);
    EXPECT_EQ(complaintAbout(bytes), complaint) << "patched at " << offset;
  }
}

// The vectors cannot cover every combination of settings and sizes.
TEST(JpegXs, LosslessStreamsOfAnySettingsGiveBackTheirMosaic) {
  std::mt19937 random(3);
  // Includes its upper end, so upTo(3) gives 0 to 3.
  const auto upTo = [&](int largest) { return static_cast<int>(random() % (largest + 1)); };
  const auto coin = [&] { return upTo(1) == 1; };
  for (uint32_t trial = 1; trial <= 200; ++trial) {
    test::XsOptions options{.lossless = true,
                            .levelsX = 1 + upTo(4),
                            .plainComponents = upTo(3),
                            .sliceHeight = 1 + upTo(5),
                            .precinctUnits = upTo(2),
                            .greenFirst = coin(),
                            .inLine = coin(),
                            .redShift = upTo(3),
                            .blueShift = upTo(3),
                            .separateSigns = coin(),
                            .insignificantIsZero = coin(),
                            .longHeaders = coin(),
                            .countModeSeed = trial};
    // Set afterwards because it depends on levelsX: no more vertical levels than horizontal ones,
    // and two at most.
    options.levelsY = upTo(std::min(options.levelsX, 2));
    int cells = (1 << options.levelsX) + upTo(coin() ? 5 : 600);
    // The last precinct needs at least 2^levelsX cells, so a narrower rest is cut off. With
    // levelsX 3 and one unit a precinct is 64 cells; 67 leave a rest of 3, under 8, and become 64.
    // Zero units skip this, and the modulo by zero with it.
    if (const int precinct = 8 * options.precinctUnits << options.levelsX;
        precinct > 0 && cells % precinct < 1 << options.levelsX)
      cells -= cells % precinct;
    test::XsMosaic mosaic{2 * cells, 2 * ((1 << options.levelsY) + upTo(20)), 8 + upTo(4)};
    for (int i = 0, noise = 0; i < mosaic.width * mosaic.height; ++i) {
      // Chosen anew for each half row: three times in four it is black, otherwise noise of a
      // random bit width. This puts long runs of zeros next to large coefficients.
      if (i % (mosaic.width / 2) == 0) noise = upTo(3) ? 0 : (1 << upTo(mosaic.depth)) - 1;
      mosaic.samples.push_back(static_cast<uint16_t>(upTo(noise)));
    }
    const Stream bytes = test::encodeJpegXs(mosaic, options);
    test::forEachSimdTarget(
        [&](const char* target) { EXPECT_EQ(decode(bytes), mosaic.samples) << "trial " << trial << ", " << target; });
    // There is no original at half size, so two ways of reading are compared with each other.
    EXPECT_EQ(decodeShuffled(bytes, Resolution::kHalf), decode(bytes, Resolution::kHalf)) << "trial " << trial;
  }
}

}  // namespace
}  // namespace k7z::jpegxs
