/*
 * Checks the DCT decoder and its block index against two references: values worked out by hand for
 * a small stream, and a slow 64-bit model of the transform. `noise` makes random coefficients that
 * are both encoded for the decoder and given to `modelDecode`, and the two results must agree
 * exactly. `handWrittenStream` lays out a stream whose byte positions are known, and the refusal
 * tests spoil single bytes of it, so their offsets depend on that layout.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>

#include "../whole_frame_decode.h"
#include "codecs/dct/block_index.h"
#include "codecs/dct/dct_entropy.h"
#include "codecs/dct/dct_output_tables.h"
#include "codecs/tile_decoder.h"
#include "runtime/feature_flags.h"
#include "support/bytes.h"
#include "support/clip/byte_writer.h"
#include "support/dct_encoder.h"
#include "support/simd_targets.h"
#include "support/whole_frame_part.h"

namespace k7z::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// The result is a float's bit pattern, so planes compare exactly. The value first wraps to 16
// bits, and 4096 then becomes 1.0.
int32_t linearSample(int64_t value) { return std::bit_cast<int32_t>(static_cast<int16_t>(value) / 4096.0f); }

// The plain model: one sample straight from the coefficients, in 64 bits.

const auto kModelBasis = [] {
  // An orthonormal 16-point cosine basis in units of 1/8192, indexed by sample and then frequency.
  // Frequency 0 has the entry 8192 x 0.25 = 2048 for every sample.
  std::array<std::array<int64_t, 16>, 16> basis;
  for (int n = 0; n < 16; ++n)
    for (int k = 0; k < 16; ++k)
      basis[n][k] =
          std::lround(8192 * std::sqrt(k == 0 ? 0.0625 : 0.125) * std::cos((2 * n + 1) * k * std::numbers::pi / 32));
  return basis;
}();

// The mean of the group of 2^r x 2^r samples whose corner is (x, y).
int64_t modelSample(const QuantisedDct& in, size_t plane, int x, int y, int r) {
  // A block covers 128 x 16 samples as eight sub-blocks side by side, and blocks run row by row.
  // At width 200, sample (130, 20) is in block 1 x 2 + 1 = 3.
  const QuantisedDct::Block& block = in.blocks.at(y / 16 * ((in.width + 127) / 128) + x / 128);
  const int k = x % 128 / 16;
  // An 18-byte header has a scale for each sub-block, a 14-byte one a scale for each plane, and
  // the others a single scale.
  const int scale = block.scales[block.headerSize == 18 ? k : block.headerSize == 14 ? plane : 0];
  // A reduced sub-block uses just its low frequencies, unless the right or bottom edge cuts it,
  // when it uses all 16 in that direction. At width 200 and r = 1, the sub-block at 192 would end
  // at 208 and keeps 16 columns, while those before it keep 8.
  const int columns = x / 16 * 16 + 16 > in.width ? 16 : 16 >> r;
  const int rows = y / 16 * 16 + 16 > in.height ? 16 : 16 >> r;
  // Full size rounds to the nearest with half of 2^13; reduced sizes only shift, which rounds
  // down.
  const int64_t rounding = r == 0 ? 4096 : 0;

  int64_t sum = rounding;
  for (int u = 0; u < rows; ++u) {
    int64_t rowSum = rounding;
    for (int v = 0; v < columns; ++v) {
      const int64_t quantiser = in.matrices[block.matrixFlags >> plane & 1][16 * u + v];
      // The product is cut to 32 bits before it enters the 64-bit sums. A quantiser of 0 means a
      // factor of 2, whatever the scale.
      const int64_t value =
          static_cast<int32_t>(block.coefficients[plane][k][16 * u + v] * (quantiser ? quantiser * scale : 2));
      for (int n = 0; n < 1 << r; ++n) rowSum += value * kModelBasis[x % 16 + n][v];
    }
    // Adding 2^r basis entries and shifting by r beyond the basis's 13 bits gives the mean over
    // the group.
    for (int n = 0; n < 1 << r; ++n) sum += (rowSum >> (13 + r)) * kModelBasis[y % 16 + n][u];
  }
  return sum >> (13 + r);
}

// `reduction` spaces the samples, and `kernelReduction` sets the group that each one averages, so
// 0 there picks a group's corner sample instead of its mean. `left` and `top` count output
// samples, after the reduction.
SlotPlanes modelDecode(const QuantisedDct& in, const OutputJob& job, int reduction, int kernelReduction, int left = 0,
                       int top = 0) {
  // Slots 1 and 3 swap planes: slot 1 shows plane 3, and slot 3 plane 1.
  constexpr size_t kPlaneOfSlot[] = {0, 3, 2, 1};
  SlotPlanes slots;
  for (size_t slot = 0; slot < job.planeCount; ++slot)
    for (int y = top; y < top + static_cast<int>(job.planeHeight); ++y)
      for (int x = left; x < left + static_cast<int>(job.planeWidth); ++x)
        slots[slot].push_back(
            linearSample(modelSample(in, kPlaneOfSlot[slot], x << reduction, y << reduction, kernelReduction)));
  return slots;
}

// Blocks take turns at the header forms, and planes run from dense to almost empty. Every fifth block has magnitudes
// and scales that overflow 32 bits; the others stay within what the SIMD kernels take.
QuantisedDct noise(int width, int height, int version) {
  constexpr unsigned kValuesInThousand[] = {950, 400, 30, 2};
  // A fixed seed gives the same picture on every run.
  std::mt19937 random(width);
  QuantisedDct picture{.width = width, .height = height, .version = version};
  for (auto& matrix : picture.matrices)
    for (uint8_t& quantiser : matrix) quantiser = static_cast<uint8_t>(random() % 6);
  picture.matrices[1][17] = 255;
  for (int i = 0; i < (width + 127) / 128 * ((height + 15) / 16); ++i) {
    const bool huge = i % 5 == 4;
    QuantisedDct::Block& block = picture.blocks.emplace_back();
    block.headerSize = version == 1 ? 9 : std::array{11, 14, 18}[i % 3];
    // Each scale is a byte beside 10 bytes of other fields, so headers of 11, 14 and 18 bytes hold
    // 1, 4 and 8.
    block.scales.resize(version == 1 ? 1 : block.headerSize - 10);
    for (uint8_t& scale : block.scales) scale = static_cast<uint8_t>(huge ? 224 - random() % 9 : 1 + random() % 6);
    if (version == 2) block.matrixFlags = static_cast<uint8_t>(random());
    for (size_t plane = 0; plane < 4; ++plane) {
      for (QuantisedDct::SubBlock& subBlock : block.coefficients[plane]) {
        for (size_t j = 0; j < 256; ++j) {
          // The DC value, and about one in eight of the others, may be large. The smallest limit
          // is 1023 >> 9 = 1, so the remainder below never divides by zero.
          const unsigned limit = j > 0 && random() % 8 ? 5 : (huge ? 32767 : 1023) >> random() % 10;
          const auto magnitude = static_cast<int32_t>(1 + random() % limit);
          if (j == 0 || random() % 1000 < kValuesInThousand[plane]) subBlock[j] = random() % 2 ? magnitude : -magnitude;
        }
      }
    }
  }
  return picture;
}

CodedPicture linearPicture(const QuantisedDct& quantised) {
  CodedPicture picture = dctPicture(quantised);
  // Mode 0 would send the samples through the curve; this one leaves them linear, as the model
  // gives them.
  picture.interPlaneMode = 1;
  return picture;
}

// The fields take 28 bytes, the two matrices 512, and the 34 table entries 2 bytes each: 28 + 512
// + 68.
constexpr size_t kBlockHeaderAt = 608;

// One block of 32 x 16 whose planes have the same segment. A symbol's code is its number: in 3 bits for DC values, 5
// for AC values and 4 for runs. Matrix A is all 8, B all 0.
Bytes handWrittenStream(std::string_view segment) {
  clip::ByteWriter out;
  // The version is at byte 16, the width at 18, the height at 20, the number of sub-blocks at 22,
  // the block count at 24, and the matrices at 28 and 284.
  out.zeros(16).u8(2).u8(0).u16(32).u16(16).u8(8).u8(0).u16(1).u16(0).bytes(Bytes(256, 8)).zeros(256);
  // An entry has its code's length in the top 4 bits and the code below. The DC table starts at
  // byte 540, the AC table at 554 and the run table at 590.
  for (const auto& [length, count] : {std::pair{3, 7}, {5, 18}, {4, 9}})
    for (int symbol = 0; symbol < count; ++symbol) out.u16(length << 12 | symbol);
  // A 14-byte header: its size, the matrix flags, which give plane 2 matrix B, a scale for each
  // plane, and then the segments' lengths in bits.
  out.u8(14).u8(0b0100).u8(2).u8(4).u8(6).u8(8);
  // Only the digits count, so the spaces in a segment are there for the reader.
  const auto bitCount = std::ranges::count(segment, '0') + std::ranges::count(segment, '1');
  for (int plane = 0; plane < 4; ++plane) out.u16(bitCount);
  for (int plane = 0; plane < 4; ++plane) out.bytes(bytesOfBits(segment));
  return out.take();
}

// The DC differences 7 and -39, then six zeros: 52 bits.
constexpr std::string_view kFlat = "000 01 11 0  010 1 111 1  000100 000100 000100 000100 000100 000100";

CodedPicture flatPicture() {
  CodedPicture picture = wholeFramePicture(PictureCodec::Dct, 32, 16, {.data = handWrittenStream(kFlat)});
  picture.interPlaneMode = 2;
  return picture;
}

TEST(DctCodec, BytesWrittenByHandGiveKnownSamples) {
  const CodedPicture picture = flatPicture();
  // A flat sub-block is a sixteenth of its DC value: 7 and -32, times 8 x scale, or times 2 under matrix B.
  const struct {
    int reduction;
    int left[4];
    int right[4];
  } cases[] = {{0, {7, 28, 1, 14}, {-32, -128, -4, -64}}, {2, {7, 28, 0, 14}, {-32, -128, -4, -64}}};
  // Slot 2 shows the rounding: 7 x 2 / 16 is 0.875, which gives 1 at full size but 0 when reduced.
  for (const auto& [reduction, left, right] : cases) {
    const auto decode = decodeWholeFrame(wholeFramePart(picture), jobFor(picture, reduction));
    ASSERT_TRUE(decode);
    // A plane is 32 >> reduction samples wide, so `(i << reduction) % 32` is the sample's column
    // at full size, and 16 is where the second sub-block begins.
    for (size_t slot = 0; slot < 4; ++slot)
      for (size_t i = 0; i < 512u >> 2 * reduction; ++i)
        ASSERT_EQ(decode->planes[slot].at(i), linearSample((i << reduction) % 32 < 16 ? left[slot] : right[slot]));
  }
}

TEST(DctCodec, EscapesSaturateAndZeroCountsEndWithTheSegment) {
  const std::string zeros70(70, '0');
  const std::string dcValues =
      "110 10000000 0"                       // 128 + 384
      "110 000000000 10000000001111111 0"    // 65663 + 384, the largest code that is taken as it is
      "110 000000000 10000000010000000 1"    // one more gives 65919
      "000100 000100 000100 000100 000100";  // no change
  const struct {
    std::string pairs;
    std::map<size_t, int32_t> expected;
  } cases[] = {
      {"00000 1  01000 10000 0  01101 01 0 0101 001 1", {{8, -1}, {9, 65}, {24, 6}}},  // the last after 14 zeros
      {"00100" + zeros70 + "1 0  00001 0", {{8, 75}, {9, 2}}},
      {"01000" + zeros70 + "1" + zeros70 + "0000 1  00001 0", {{8, -65584}, {9, 2}}},
      {"01001 0 1000 000000 11111000110  00000 0", {{2047, 1}}},  // a run of 2039; the scan is then full
      {"01001 0 1000 000000 11111000111", {}},
      {"01001 0 1000" + zeros70 + zeros70, {}},
  };
  // Each case follows the same eight DC values, so its first pair starts at index 8.
  for (const auto& [pairs, expected] : cases) {
    const Bytes data = handWrittenStream(dcValues + pairs);
    // The last plane's segment also ends the data, so a count of zeros that runs on has nothing
    // after it to stop at.
    const auto stream = dct::parseDctStream(data);
    ASSERT_TRUE(stream);
    dct::SegmentValues values;
    // The filler shows up in the results if the decoder leaves an entry unwritten, zeros included.
    values.fill(-7);
    dct::DctEntropyDecoder(*stream).decodeDctPlane(stream->blocks[0].segments[3], 256, values);
    // DC values are running sums: 512, then 512 + 66047 = 66559, then 66559 - 65919 = 640. The
    // five differences of zero repeat it.
    EXPECT_THAT(std::vector(&values[0], &values[8]), ElementsAre(512, 66559, 640, 640, 640, 640, 640, 640));
    std::map<size_t, int32_t> found;
    for (size_t i = 8; i < values.size(); ++i)
      if (values[i] != 0) found[i] = values[i];
    // A run of 2040 would put its value at 8 + 2040 = 2048, just past the last index, so that pair
    // leaves nothing behind.
    EXPECT_EQ(found, expected) << pairs;
  }
}

TEST(DctCodec, AGapInACodeTableBelongsToTheCodeBeforeIt) {
  // Run symbol 4 moves from 0100 to 010001, which leaves 010000 to symbol 3. Each pair has the value 6.
  Bytes data = handWrittenStream(std::string(kFlat) + "01101 01 0 010001 1  01101 01 0 0100  00000 0");
  // Run symbol 4 is at 590 + 2 x 4 = 598. The high byte sets its length to 6 bits, the low byte
  // its code.
  data[598] = 0x60;
  data[599] = 0b010001;
  const auto stream = dct::parseDctStream(data);
  ASSERT_TRUE(stream);
  dct::SegmentValues values;
  dct::DctEntropyDecoder(*stream).decodeDctPlane(stream->blocks[0].segments[0], 256, values);
  // Symbol 4 puts five zeros before the first 6. The gap counts as symbol 3, with four zeros, and
  // takes only that symbol's 4 bits, so the next pair is read from the right place and gives 1.
  EXPECT_THAT(std::vector(&values[8], &values[21]), ElementsAre(0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 6, 1, 0));
}

TEST(DctCodec, MatchesThePlainModelAtEveryReductionHostLevelAndTarget) {
  // The sizes cover both edge rules of the model: 200 and 257 cut a sub-block at the right, while
  // 144 x 48 cuts none.
  for (const QuantisedDct& quantised : {noise(200, 20, 1), noise(257, 99, 2), noise(144, 48, 2)}) {
    const CodedPicture picture = linearPicture(quantised);
    const Bytes part = wholeFramePart(picture);
    for (int reduction = 0; reduction <= 3; ++reduction) {
      const OutputJob job = jobFor(picture, reduction, std::array{4u, 3u, 1u, 4u}[reduction]);
      const SlotPlanes means = modelDecode(quantised, job, reduction, reduction);
      // Host level 3 is expected to pick one sample of each group, and the lower levels to average
      // it. At full size the two are the same.
      const SlotPlanes picks = reduction == 0 ? means : modelDecode(quantised, job, reduction, 0);
      for (const int level : {3, 2, 1, 0}) {
        setFeatureFlag(FLAG_HOST_LEVEL, level);
        forEachSimdTarget([&](const char* target) {
          const auto decode = decodeWholeFrame(part, job, 1 + level);
          EXPECT_TRUE(decode && decode->planes == (level == 3 ? picks : means))
              << "width " << quantised.width << ", reduction " << reduction << ", level " << level << ", " << target;
        });
      }
    }
  }
}

TEST(DctCodec, MarginsAreCutOffTheFrameNotOffEachBlock) {
  const QuantisedDct quantised = noise(260, 38, 2);
  CodedPicture picture = linearPicture(quantised);
  addMargins(picture, 18, 0, 9, 7);
  // After two halvings, 18 rows are 4.5 and the output starts at row 5, while 9 columns are 2.25
  // and it starts at column 2.
  for (const auto& [reduction, top] : {std::pair{0, 18}, {2, 5}}) {
    const OutputJob job = jobFor(picture, reduction);
    const auto decode = decodeWholeFrame(wholeFramePart(picture), job);
    EXPECT_TRUE(decode && decode->planes == modelDecode(quantised, job, reduction, reduction, 9 >> reduction, top));
  }
}

TEST(DctCodec, ThePlanesOfAnOddFrameMayBeRoundedUp) {
  const QuantisedDct quantised = noise(129, 17, 2);
  CodedPicture picture = linearPicture(quantised);
  // Planes have half the frame's size. One less makes the frame odd, and half of it, rounded up,
  // is still the 129 x 17 of the stream.
  --picture.width;
  --picture.height;
  const OutputJob job = jobFor(picture);
  const auto decode = decodeWholeFrame(wholeFramePart(picture), job);
  EXPECT_TRUE(decode && decode->planes == modelDecode(quantised, job, 0, 0, 0, 0));
}

TEST(DctCodec, PlainSamplesGoThroughTheCurve) {
  const dct::OutputTable& curve = dct::dctCurveOutputTable();
  // The table is indexed by the sample's 16 bits, so negative samples are in its upper half: -1 is
  // entry 65535.
  const auto codeAt = [&](int sample) { return curve[static_cast<uint16_t>(sample)] * 65536; };
  const std::pair<int, float> known[] = {
      {-32768, -32768}, {-2048, -32768}, {-2047, -32513}, {-1000, -15958}, {-100, -1537}, {-2, -31},
      {-1, -16},        {0, -1},         {1, 16},         {2, 33},         {10, 169},     {100, 1657},
      {500, 8008},      {1000, 16014},   {2000, 32019},   {2046, 32736},   {2047, 32752}, {32767, 32752}};
  for (const auto& [sample, code] : known) EXPECT_EQ(codeAt(sample), code) << sample;
  // Codes are whole and strictly rising from -2048 to 2047; samples outside that range repeat the
  // code at its end.
  for (int sample = -2048; sample < 2047; ++sample)
    ASSERT_TRUE(codeAt(sample) < codeAt(sample + 1) && codeAt(sample) == std::floor(codeAt(sample))) << sample;

  CodedPicture picture = flatPicture();
  picture.interPlaneMode = 0;
  const auto decode = decodeWholeFrame(wholeFramePart(picture), jobFor(picture));
  ASSERT_TRUE(decode);
  EXPECT_EQ(std::bit_cast<float>(decode->planes[0][0]), 118.0f / 65536);  // sample 7
  EXPECT_EQ(decode->sampleEncoding, SampleEncoding::kSquareLaw65535);
}

TEST(DctCodec, ReportsTheFirstScaleOfEachBlock) {
  const QuantisedDct quantised = noise(200, 20, 2);
  const CodedPicture picture = linearPicture(quantised);
  OutputJob job = jobFor(picture);
  std::array<uint16_t, 4> scales{};
  // The picture has 2 x 2 blocks but the span has room for three, so the fourth element must stay
  // 0.
  ASSERT_TRUE(createTileDecoder(wholeFramePart(picture), job, 1, std::span(scales).first(3)));
  const auto& blocks = quantised.blocks;
  EXPECT_THAT(scales, ElementsAre(blocks[0].scales[0], blocks[1].scales[0], blocks[2].scales[0], 0));
}

TEST(DctCodec, RefusesMalformedStreams) {
  const struct {
    const char* name;
    size_t offset;
    uint8_t value;
  } cases[] = {
      {"version 3", 16, 3},
      {"no width", 19, 0},
      {"seven sub-blocks", 22, 7},
      {"byte 23", 23, 1},
      {"the wrong block count", 25, 2},
      {"a code without bits", 540, 0x00},
      {"a DC code of 7 bits", 540, 0x70},
      {"an AC code of 11 bits", 554, 0xB0},
      {"a code too large for its length", 607, 16},
      {"an unknown block header", kBlockHeaderAt, 12},
      {"scale 0", kBlockHeaderAt + 2, 0},
      {"scale 225", kBlockHeaderAt + 5, 225},
      {"a segment that starts beyond the end", kBlockHeaderAt + 6, 1},
      {"a segment that ends beyond the end", kBlockHeaderAt + 13, 57},
  };
  // The two length cases work differently. A 1 in plane 0's high byte makes 308 bits, or 39 bytes,
  // which pushes plane 1 beyond the 28 bytes of segments. In plane 3, 57 bits need an eighth byte,
  // where 56 would still fit in seven.
  for (const auto& [name, offset, value] : cases) {
    CodedPicture picture = flatPicture();
    Bytes& data = picture.tiles[0].components[0].data;
    data[offset] = value;
    EXPECT_FALSE(decodeWholeFrame(wholeFramePart(picture), jobFor(picture))) << name;
    // The unspoilt stream's index takes 2 + 4 x 44 = 178 bytes, so a result of 0 is not for want
    // of room.
    Bytes index(200);
    EXPECT_EQ(buildKind3BlockIndex(index, data, false), 0u) << name;
  }
}

TEST(DctCodec, RefusesJobsAndFramesThatTheStreamDoesNotFit) {
  const struct {
    const char* name;
    std::function<void(CodedPicture&, OutputJob&)> spoil;
  } cases[] = {
      {"a narrower frame", [](auto& picture, auto& job) { picture.width = 2 * --job.planeWidth; }},
      {"a higher frame", [](auto& picture, auto& job) { picture.height = 2 * ++job.planeHeight; }},
      {"a fourth halving", [](auto& picture, auto& job) { job = jobFor(picture, 4); }},
      {"plain samples without the curve", [](auto&, auto& job) { job.interPlaneMode = 0; }},
      {"differences with the curve", [](auto&, auto& job) { job.sampleEncoding = SampleEncoding::kDctCurve; }},
  };
  for (const auto& [name, spoil] : cases) {
    CodedPicture picture = flatPicture();
    OutputJob job = jobFor(picture);
    // The job was made from the unspoilt frame. The size cases change frame and job together, so
    // that the two still agree and only the stream differs.
    spoil(picture, job);
    EXPECT_FALSE(decodeWholeFrame(wholeFramePart(picture), job)) << name;
  }
}

TEST(DctCodec, MutantsFailOrDecodeWhole) {
  const int decoded = decodeMutants(linearPicture(noise(150, 24, 2)), 1000);
  // Both bounds matter: the mutants must reach the decoding as well as the refusals.
  EXPECT_THAT(decoded, testing::AllOf(testing::Gt(300), testing::Lt(900)));
}

TEST(DctBlockIndex, ListsEachSegmentInLittleEndian) {
  const Bytes data = handWrittenStream(kFlat);
  for (const bool skipPlane1 : {false, true}) {
    clip::ByteWriter expected;
    expected.u16Little(skipPlane1 ? 3 : 4);
    for (const size_t plane : {0, 1, 2, 3}) {
      if (plane == 1 && skipPlane1) continue;
      // An entry begins with the segment's byte offset, its length in bits and its matrix; only
      // plane 2 uses matrix B.
      expected.u32Little(kBlockHeaderAt + 14 + 7 * plane).u16Little(52).u16Little(plane == 2);
      // The index has a scale for each of the eight sub-blocks, so a plane's single scale is
      // repeated.
      for (int k = 0; k < 8; ++k) expected.u16Little(2 + 2 * plane);
      expected.u32Little(0).u32Little(0).u32Little(32).u32Little(16).u32Little(plane);
    }
    Bytes index(expected.size());
    for (const size_t capacity : {size_t{0}, size_t{1}, index.size() - 1})
      EXPECT_EQ(buildKind3BlockIndex(std::span(index).first(capacity), data, skipPlane1), 0u);
    // A buffer that is too small must be left untouched, not partly filled.
    EXPECT_THAT(index, Each(0));
    EXPECT_EQ(buildKind3BlockIndex(index, data, skipPlane1), index.size());
    EXPECT_EQ(index, expected.view());
  }
}

TEST(DctBlockIndex, RefusesMoreEntriesThanItsCountHolds) {
  // Four planes make 65536 entries, one more than a 16-bit count holds; three make 49152.
  constexpr size_t kBlocks = 128 * 128;
  const Bytes one = handWrittenStream(kFlat);
  clip::ByteWriter stream;
  // These fields replace bytes 18 to 25 of the small stream: the size, the sub-blocks and the
  // block count. The rest, from byte 26, already includes one block, so the loop adds the others
  // from 1.
  stream.bytes(std::span(one).first(18)).u16(128 * 128).u16(128 * 16).u8(8).u8(0).u16(kBlocks);
  stream.bytes(std::span(one).subspan(26));
  for (size_t i = 1; i < kBlocks; ++i) stream.bytes(std::span(one).subspan(kBlockHeaderAt));

  Bytes index(2 + 44 * 4 * kBlocks);
  EXPECT_EQ(buildKind3BlockIndex(index, stream.view(), false), 0u);
  const size_t size = buildKind3BlockIndex(index, stream.view(), true);
  ASSERT_EQ(size, 2 + 44 * 3 * kBlocks);
  // The last 20 bytes of an entry are its position, size and plane, so the position is 20 to 12
  // bytes before the end.
  const auto lastPlace = clip::ByteWriter().u32Little(127 * 128).u32Little(127 * 16).take();
  EXPECT_EQ(Bytes(&index[size - 20], &index[size - 12]), lastPlace);
}

}  // namespace
}  // namespace k7z::test
