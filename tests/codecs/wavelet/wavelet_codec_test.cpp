/*
 * Checks the wavelet decoder against samples worked out by hand and against a slow, simple model
 * of the same arithmetic. withNoise makes quantised planes, waveletPicture codes them, and
 * decodeWholeFrame's result must equal modelDecode's bit for bit, whatever the thread count or
 * SIMD target. Because equality is exact, the model has to round and wrap at the same points as
 * the decoder. The remaining tests spoil a tiny handwritten picture, probe the limit of the code
 * table and feed in random mutants.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <random>

#include "../whole_frame_decode.h"
#include "codecs/wavelet/prefix_code_table.h"
#include "support/bytes.h"
#include "support/clip/byte_writer.h"
#include "support/simd_targets.h"
#include "support/wavelet_encoder.h"
#include "support/whole_frame_part.h"

namespace k7z::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// The plain model: a whole plane in place, one sample at a time.

int32_t wrapped(int64_t value) { return static_cast<int32_t>(value); }

// The quantiser is a 5-bit exponent above 11 mantissa bits with an implied leading 2048; a nonzero
// step code multiplies the mantissa by 4096 / stepCode. For 27 << 11 and step code 2048 the
// mantissa becomes 4096, is halved to 2048 with exponent 26, and (2048 << 5) >> 16 gives 1.
int64_t modelScale(uint16_t quantiser, int stepCode) {
  int exponent = quantiser >> 11;
  int64_t mantissa = 2048 + quantiser % 2048;
  if (stepCode != 0) mantissa = (mantissa * 4096 + stepCode / 2) / stepCode;
  // These halvings truncate, and only the last one, below, rounds. Merging them would change the
  // lowest bit of some scales.
  for (; mantissa >= 8192; mantissa /= 2) --exponent;
  if (mantissa >= 4096) {
    mantissa = (mantissa + 1) / 2;
    --exponent;
  }
  return (mantissa << (31 - exponent)) >> 16;
}

// Undoes one level of the 5/3 lifting transform in place, with low samples at even and high
// samples at odd positions. The even ones must come first, since the odd ones are predicted from
// their restored values. At the ends the missing neighbour is replaced by the existing one. The
// line needs at least two samples.
void modelLine(int32_t* line, int count, int stride) {
  const auto x = [&](int i) -> int32_t& { return line[i * stride]; };
  const auto wide = [&](int i) { return int64_t{x(i)}; };
  // In exact arithmetic this equals the general step with x(1) taken twice, but it wraps
  // differently: for x(1) = 2^30 the doubled sum would overflow, and this one doesn't.
  x(0) = wrapped(wide(0) - (wrapped(wide(1) + 1) >> 1));
  for (int i = 2; i < count; i += 2)
    x(i) = wrapped(wide(i) - (wrapped(wide(i - 1) + wide(i + 1 < count ? i + 1 : i - 1) + 2) >> 2));
  for (int i = 1; i < count; i += 2)
    x(i) = wrapped(wide(i) + (i + 1 < count ? wrapped(wide(i - 1) + wide(i + 1) + 1) >> 1 : x(i - 1)));
}

// Leaves the reduced picture at every 2^reduction-th row and column.
std::vector<int32_t> modelPlane(const QuantisedWavelet& in, size_t planeNumber, int reduction) {
  std::vector<int32_t> plane = in.planes[planeNumber];
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      // Coefficients lie interleaved, so the trailing zeros of x | y tell the level, and the extra
      // bit caps the count at the low band. With two levels, (2, 0) has depth 1 and band 1, while
      // (1, 1) has depth 0 and band 3 + 1 + 2 = 6.
      const int depth = std::countr_zero(static_cast<unsigned>(x | y | 1 << in.levels));
      const int across = x >> depth & 1;
      const int down = y >> depth & 1;
      const bool low = depth == in.levels;
      const int band = low ? 0 : 3 * (in.levels - depth - 1) + across + 2 * down;
      int32_t& value = plane[y * in.width + x];
      // Twice the magnitude plus one stands for the middle of the quantisation step: 3 becomes 7
      // and -3 becomes -7. Zero stays zero.
      const int64_t odd = value == 0 ? 0 : 2 * value + (value < 0 ? -1 : 1);
      // High-pass directions each double the value, so a band that is high in both gets a factor
      // of 4.
      value = wrapped(odd * modelScale(in.quantisers[band], in.stepCode) * (low ? 1 : 1 << (across + down)));
    }
  }
  // Runs from the coarsest level to the finest one wanted. The counts round up, as 161 columns at
  // spacing 16 still hold 11 samples.
  for (int depth = in.levels - 1; depth >= reduction; --depth) {
    const int spacing = 1 << depth;
    const int columns = (in.width - 1) / spacing + 1;
    const int rows = (in.height - 1) / spacing + 1;
    // Rows go before columns. Each pass rounds, so the opposite order would give other samples.
    for (int y = 0; y < rows; ++y) modelLine(&plane[y * spacing * in.width], columns, spacing);
    for (int x = 0; x < columns; ++x) modelLine(&plane[x * spacing], rows, spacing * in.width);
  }
  return plane;
}

SlotPlanes modelDecode(const QuantisedWavelet& in, const OutputJob& job, int reduction, size_t left = 0,
                       size_t top = 0) {
  constexpr size_t kPlaneOfSlot[] = {0, 3, 1, 2};
  SlotPlanes slots;
  for (size_t slot = 0; slot < job.planeCount; ++slot) {
    // The margins and the job's size are in reduced samples; shifting the whole index scales row
    // and column together. A position past the plane's end throws instead of reading on.
    const std::vector<int32_t> plane = modelPlane(in, kPlaneOfSlot[slot], reduction);
    for (size_t y = top; y < top + job.planeHeight; ++y)
      for (size_t x = left; x < left + job.planeWidth; ++x)
        slots[slot].push_back(plane.at((y * in.width + x) << reduction));
  }
  return slots;
}

// The planes run from dense to almost empty, so that runs of every class occur, and magnitudes too.
QuantisedWavelet withNoise(QuantisedWavelet picture, unsigned lowestExponent = 16) {
  constexpr unsigned kValuesInThousand[] = {998, 500, 50, 1};
  // Seeding with the width makes a case repeat its own picture from run to run.
  std::mt19937 random(picture.width);
  for (uint16_t& quantiser : picture.quantisers)
    quantiser = static_cast<uint16_t>((lowestExponent + random() % 10) << 11 | random() % 2048);
  for (size_t plane = 0; plane < 4; ++plane) {
    for (int i = 0; i < picture.width * picture.height; ++i) {
      // About one magnitude in sixteen comes from a wider range, up to 65535. The shift is at most
      // 15, so the divisor is never below 1.
      const auto magnitude = static_cast<int32_t>(1 + random() % (random() % 16 ? 6 : 65535 >> random() % 16));
      // The first coefficient is always a value, so even the sparsest plane isn't entirely zero.
      const bool isValue = random() % 1000 < kValuesInThousand[plane] || i == 0;
      picture.planes[plane].push_back(!isValue ? 0 : random() % 2 ? magnitude : -magnitude);
    }
  }
  return picture;
}

// A 3 x 3 picture of one level whose four planes have the same two segments.
CodedPicture handWrittenPicture(std::string_view lowBand, std::string_view highBands) {
  clip::ByteWriter out;
  out.u16(2048 << 4).zeros(14);  // the step code that doubles
  uint64_t level = 0;
  for (const Bytes& segment : {bytesOfBits(lowBand), bytesOfBits(highBands)}) {
    const uint64_t size = segment.size();
    // A chunk header packs the level above four 13-bit segment sizes, one for each plane, so a
    // segment must stay below 8192 bytes.
    out.u64(level++ << 52 | size << 39 | size << 26 | size << 13 | size);
    out.bytes(segment).bytes(segment).bytes(segment).bytes(segment).alignTo(64);
  }
  CodedPicture picture = wholeFramePicture(PictureCodec::Wavelet, 3, 3, {.data = out.take()});
  picture.levels = 1;
  picture.guardBits = 2;
  picture.quantisation[0].fill(27 << 11);  // 2048 / 2^12
  return picture;
}

// Tables: magnitude classes 0 and 2; zero runs of 1, without bits; value runs of 1 and 2. Block: 11, -3, 0, 15.
constexpr std::string_view kLowBand = "0 1 0000 1 0010 | 1 0000 | 0 1 0000 1 0001 | 01 1 1001 01 0 1011";
// Value runs are 9 or more here, and end with their blocks. HL: 0, 6. LH: all zeros. HH: -12.
constexpr std::string_view kHighBands = "1 0000 | 1 0000 | 1 1000 | 10 000 0 | 00 | 01 000 1";

TEST(WaveletCodec, BytesWrittenByHandGiveKnownSamples) {
  const CodedPicture picture = handWrittenPicture(kLowBand, kHighBands);
  const auto full = decodeWholeFrame(wholeFramePart(picture), jobFor(picture));
  ASSERT_TRUE(full);
  // The first row enters as 11, 0, -3 and leaves the row pass as 11, 4, -3. The first column is
  // then 11, 6, -3 and ends as 8, 7, -6, the first sample of each row here.
  EXPECT_THAT(full->planes, Each(ElementsAre(8, 7, -6, 7, 5, 8, -6, 14, 9)));
  EXPECT_EQ(full->fixedPointScale, 2);

  const auto half = decodeWholeFrame(wholeFramePart(picture), jobFor(picture, 1));
  ASSERT_TRUE(half);
  // At half size no transform runs, and 3 >> 1 leaves one sample: the low band's first.
  EXPECT_THAT(half->planes, Each(ElementsAre(11)));
}

TEST(WaveletCodec, MatchesThePlainModelAtEveryReductionThreadCountAndTarget) {
  const struct {
    const char* name;
    QuantisedWavelet picture;
  } cases[] = {
      {"odd at every level", withNoise({.width = 161, .height = 129, .levels = 5, .stepCode = 3000})},
      {"even, with slack", withNoise({.width = 128, .height = 96, .levels = 4, .slack = 5})},
      {"long codes", withNoise({.width = 70, .height = 75, .levels = 2, .stepCode = 4095, .longCodes = true})},
      {"rows longer than a block", withNoise({.width = 4203, .height = 7, .levels = 2})},
      {"bands that drift apart", withNoise({.width = 3, .height = 7001, .levels = 1})},
      {"the low band alone", withNoise({.width = 50, .height = 70, .levels = 0})},
      {"sums that wrap", withNoise({.width = 77, .height = 40, .levels = 3, .stepCode = 3}, 0)},
  };
  for (const auto& [name, quantised] : cases) {
    const CodedPicture picture = waveletPicture(quantised);
    const Bytes part = wholeFramePart(picture);
    for (int reduction = 0; reduction <= quantised.levels; ++reduction) {
      // The plane count varies with the reduction, so decodes with unused slots are covered too.
      const OutputJob job = jobFor(picture, reduction, std::array{4u, 3u, 1u}[reduction % 3]);
      const SlotPlanes expected = modelDecode(quantised, job, reduction);
      forEachSimdTarget([&, name = name](const char* target) {
        for (const int threads : {1, 3, 8}) {
          const auto decode = decodeWholeFrame(part, job, threads);
          EXPECT_TRUE(decode && decode->planes == expected)
              << name << ", reduction " << reduction << ", " << threads << " threads, " << target;
        }
      });
    }
  }
}

TEST(WaveletCodec, MarginsAreCutOffAtEveryReduction) {
  const QuantisedWavelet quantised = withNoise({.width = 90, .height = 86, .levels = 3});
  CodedPicture picture = waveletPicture(quantised);
  addMargins(picture, 6, 0, 9, 7);
  // Rows above the picture round up, 6 / 4 = 1.5 to 2 and 6 / 8 = 0.75 to 1, while the left margin
  // of 9 rounds down through the shift below.
  constexpr size_t kTop[] = {6, 3, 2, 1};
  for (int reduction = 0; reduction <= 3; ++reduction) {
    const OutputJob job = jobFor(picture, reduction);
    const auto decode = decodeWholeFrame(wholeFramePart(picture), job, 2);
    EXPECT_TRUE(decode && decode->planes == modelDecode(quantised, job, reduction, 9 >> reduction, kTop[reduction]))
        << reduction;
  }
}

TEST(WaveletCodec, AReducedDecodeNeedsOnlyItsOwnLevels) {
  const QuantisedWavelet quantised = withNoise({.width = 140, .height = 130, .levels = 6});
  CodedPicture picture = waveletPicture(quantised);
  EXPECT_FALSE(decodeWholeFrame(wholeFramePart(picture), jobFor(picture))) << "six levels are one too many";

  Bytes& data = picture.tiles[0].components[0].data;
  // The finest level comes last in the data, so losing the second half mustn't affect a decode at
  // half size.
  data.resize(data.size() / 2);
  const auto half = decodeWholeFrame(wholeFramePart(picture), jobFor(picture, 1));
  EXPECT_TRUE(half && half->planes == modelDecode(quantised, jobFor(picture, 1), 1));
}

TEST(WaveletCodec, RefusesWhatIsMalformedOrDoesNotFit) {
  const auto data = [](CodedPicture& picture) -> Bytes& { return picture.tiles[0].components[0].data; };
  const struct {
    const char* name;
    std::function<void(CodedPicture&, OutputJob&)> spoil;
  } cases[] = {
      {"scale mode 3", [](auto& picture, auto&) { picture.guardBits = 3; }},
      {"a tile wider than the frame", [](auto& picture, auto&) { picture.tiles[0].width = 8; }},
      {"a tile narrower than the frame", [](auto& picture, auto& job) { picture.width = 2 * ++job.planeWidth; }},
      {"several tiles", [](auto& picture, auto&) { picture.tiles.push_back(CodedTile(picture.tiles[0])); }},
      {"a size that no level has", [](auto&, auto& job) { job.planeWidth = 2; }},
      {"integer rows", [](auto&, auto& job) { job.colorVersion = 2; }},
      {"a level of 2 x 2", [](auto& picture, auto&) { picture.levels = 2; }},
      {"a cut header", [&](auto& picture, auto&) { data(picture).resize(15); }},
      {"a cut chunk header", [&](auto& picture, auto&) { data(picture).resize(64 + 7); }},
      {"a cut segment", [&](auto& picture, auto&) { data(picture).resize(64 + 8 + 4 * 6 - 1); }},
      {"a chunk of another level", [&](auto& picture, auto&) { data(picture)[64 + 1] = 0xF0; }},
      {"codes beyond their segment", [&](auto& picture, auto&) { --data(picture)[64 + 7]; }},
      {"a tree without leaves", [](auto& picture, auto&) { picture = handWrittenPicture(kLowBand, "0|0|0|0|0|0"); }},
  };
  // Each case starts from a fresh valid picture and job, so the one change made by spoil is the
  // reason for the refusal. Offsets from 64 on address the second chunk, whose header takes eight
  // bytes.
  for (const auto& [name, spoil] : cases) {
    CodedPicture picture = handWrittenPicture(kLowBand, kHighBands);
    OutputJob job = jobFor(picture);
    spoil(picture, job);
    EXPECT_FALSE(decodeWholeFrame(wholeFramePart(picture), job)) << name;
  }
}

TEST(WaveletCodec, ACodeTableHasRoomForFifteenPrefixesOfLongCodes) {
  // Eight levels of inner nodes, with one more under the first `count` ends.
  const std::function<std::string(int, int, int)> tree = [&](int depth, int path, int count) -> std::string {
    // A 0 opens an inner node and a 1 a leaf with a four-bit symbol. The first `count` of the 256
    // ends at depth 8 become nodes with two leaves, each giving one 8-bit prefix shared by two
    // 9-bit codes.
    if (depth == 8) return path < count ? "0 10001 10010" : "10000";
    return "0" + tree(depth + 1, 2 * path, count) + tree(depth + 1, 2 * path + 1, count);
  };
  for (const int count : {15, 16}) {
    const Bytes bytes = bytesOfBits(tree(0, 0, count));
    MsbBitReader in(bytes);
    EXPECT_EQ(wavelet::PrefixCodeTable().readPrefixCodeTable(in, {}), count == 15);
  }
}

TEST(WaveletCodec, MutantsFailOrDecodeWhole) {
  const int decoded = decodeMutants(waveletPicture(withNoise({.width = 75, .height = 67, .levels = 3})), 1500);
  // Both bounds matter: too few decodes would mean that mutants hardly get past the header checks,
  // too many that the changes rarely hurt.
  EXPECT_THAT(decoded, testing::AllOf(testing::Gt(300), testing::Lt(1200)));
}

}  // namespace
}  // namespace k7z::test
