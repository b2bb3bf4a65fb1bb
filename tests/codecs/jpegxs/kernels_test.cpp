// The corners of the arithmetic that real pictures do not reach, against plain models.
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "codecs/jpegxs/entropy_kernels.h"
#include "codecs/jpegxs/row_kernels.h"
#include "codecs/jpegxs/square_root_encoding.h"
#include "support/simd_targets.h"

namespace k7z::jpegxs {
namespace {

// Reads one bit at a time. A group of four coefficients sends its signs first, if they are inline
// and any plane is sent, then its bit-planes from the highest down to the truncation, four bits
// each. The cursor is advanced for the caller, who compares where reading ended.
std::vector<int16_t> modelGroups(const LineCoding& line, const std::vector<uint8_t>& counts, PartCursor& data) {
  const auto bit = [&] {
    const size_t at = data.bit++;
    return data.part[at / 8] >> (7 - at % 8) & 1;
  };
  std::vector<int16_t> coefficients;
  for (size_t g = 0; g < line.groups; ++g) {
    int negative[4] = {}, sent[4] = {};
    if (counts[g] > line.truncation && !line.separateSigns) std::ranges::generate(negative, bit);
    for (int plane = counts[g] - 1; plane >= line.truncation; --plane)
      for (int& value : sent) value |= bit() << plane;
    for (int i = 0; i < 4; ++i) {
      int magnitude = sent[i];
      // Adds half a step to what was sent, so 40 with three planes cut off becomes 44. Zero stays
      // zero.
      if (sent[i] != 0 && line.truncation > 0 && !line.uniformQuantiser) magnitude += 1 << (line.truncation - 1);
      // Adds ever smaller copies of the value. With count 5 and truncation 2 the shift is 4, so 28
      // gains 28 >> 4 = 1 and becomes 29.
      for (int term = sent[i]; line.uniformQuantiser && (term >>= counts[g] - line.truncation + 1);) magnitude += term;
      coefficients.push_back(static_cast<int16_t>(negative[i] ? -magnitude : magnitude));
    }
  }
  return coefficients;
}

TEST(JpegXsKernels, GroupsOfEveryCountAndTruncation) {
  constexpr size_t kGroups = 301;
  std::mt19937 random(1);
  // A group takes at most 8 bytes: four signs and 15 planes of four bits make 64 bits. One more
  // byte makes up for the start at bit 4. The slack lies outside the part.
  std::vector<uint8_t> bytes(8 * kGroups + 1 + kPartSlack), counts(kGroups + kLineSlack), scratch(counts.size());
  // Without std::ref the generator would be copied, and the counts would be drawn from the same
  // numbers as the bytes.
  std::ranges::generate(bytes, std::ref(random));
  for (int setting = 0; setting < 64; ++setting) {
    const LineCoding line{kGroups, setting / 4, setting % 2 == 1, setting % 4 >= 2};
    // Counts run from the truncation to 15, so groups that send nothing occur too.
    std::ranges::generate(counts, [&] { return line.truncation + random() % (16 - line.truncation); });
    const PartCursor start{ByteSpan(bytes).first(8 * kGroups + 1), 4};
    PartCursor modelData = start;
    const std::vector<int16_t> expected = modelGroups(line, counts, modelData);
    test::forEachSimdTarget([&](const char* target) {
      std::vector<int16_t> coefficients(4 * kGroups + kLineSlack / 2);
      PartCursor data = start;
      readGroups(line, counts.data(), data, scratch.data(), coefficients.data());
      coefficients.resize(4 * kGroups);
      EXPECT_EQ(coefficients, expected) << target << ", setting " << setting;
      EXPECT_EQ(data.bit, modelData.bit);
    });
  }
}

// Only nonzero values take a sign. From bit 1 the byte gives 0, 1, 1, 0, 0, 0, 1 for the seven of
// them, which turns 32767, 1 and the last 5 negative. The part is then used up, so one more sign
// must throw.
TEST(JpegXsKernels, SeparateSignsEndWithTheirPart) {
  const uint8_t bytes[1 + kPartSlack] = {0b1011'0001};
  std::array<int16_t, 12> values = {5, 0, 32767, 1, 0, 0, 0, 0, 2, 3, 4, 5};
  PartCursor signs{ByteSpan(bytes).first(1), 1};
  readSeparateSigns(3, signs, values.data());
  EXPECT_THAT(values, testing::ElementsAre(5, 0, -32767, -1, 0, 0, 0, 0, 2, 3, 4, -5));
  EXPECT_THROW(readSeparateSigns(1, signs, values.data()), StreamError);
}

// Works in 64 bits, as squares reach 40 bits. The third curve joins two parabolas by a line of
// slope 2^e. As k is half that slope, the pieces meet at toeEnd and linearEnd with equal value and
// slope.
int64_t modelSample(const OutputScaling& s, int64_t value) {
  const auto rounded = [](int64_t w, int shift) { return (w + (int64_t{1} << shift >> 1)) >> shift; };
  const auto square = [&](int64_t root) {
    root = std::clamp<int64_t>(root, 0, (1 << s.workingBits) - 1);
    return root * root;
  };
  const int64_t v = value + (1 << (s.workingBits - 1)), t1 = s.toeEnd, t2 = s.linearEnd;
  const int z = 2 * s.workingBits - s.depth, e = s.workingBits - s.slopeShift;
  const int64_t k = 1 << (e - 1);
  if (s.curve == OutputScaling::Curve::kLinear) return rounded(v, s.workingBits - s.depth);
  if (s.curve == OutputScaling::Curve::kQuadratic) return rounded(square(v), z) + s.dcOffset;
  if (v < t1) return rounded((t1 + k) * (t1 + k) - square(t1 + k - v), z);
  return rounded(v < t2 ? t1 * t1 + (v << e) : t1 * t1 + (t2 << e) - k * k + square(v - t2 + k), z);
}

TEST(JpegXsKernels, OutputCurvesOverTheirWholeRange) {
  constexpr size_t kWidth = 512;
  std::mt19937 random(2);
  const auto below = [&](int end) { return static_cast<int>(random() % end); };
  for (int trial = 0; trial < 300; ++trial) {
    OutputScaling scaling{.curve = OutputScaling::Curve(trial % 3), .depth = 8 + below(9)};
    // At most 20 working bits, whatever the depth.
    scaling.workingBits = scaling.depth + below(21 - scaling.depth);
    scaling.dcOffset = (below(65536) - 32768) >> below(16);
    scaling.linearEnd = below(1 << 24) >> below(16);
    scaling.toeEnd = below(scaling.linearEnd + 1);
    // Kept below workingBits so that the model's e is at least 1 and its shift by e - 1 is valid.
    scaling.slopeShift = below(scaling.workingBits);
    std::vector<int32_t> values(kWidth);
    // The random shift mixes small values with ones far outside the working range, which have to
    // be clamped.
    std::ranges::generate(values, [&] { return (below(1 << 30) - (1 << 29)) >> below(20); });
    std::vector<uint16_t> expected, samples(kWidth);
    for (const int32_t value : values)
      expected.push_back(uint16_t(std::clamp<int64_t>(modelSample(scaling, value), 0, (1 << scaling.depth) - 1)));
    test::forEachSimdTarget([&](const char* target) {
      scaleToOutput(scaling, values.data(), samples.data(), kWidth);
      EXPECT_EQ(samples, expected) << target << ", trial " << trial;
    });
  }
}

// With 14 bits and black level 4033, sample 992 gives 4 * 992 + 64 - 4033 = -1 and so the floor of
// -0.5, while 993 gives 3 and sqrt(3 / 65536) - 0.5. For the largest black level, 64 minus black
// would wrap to 65 in 32 bits and lift the result off the floor.
TEST(JpegXsKernels, SquareRootEncoding) {
  const struct {
    int depth;
    uint32_t blackLevel;
    uint16_t sample;
    float expected;
  } kCases[] = {
      {14, 4033, 992, -0.5f},     {14, 4033, 993, -0.493234f}, {14, 4033, 16383, 0.469215f},
      {14, 4033, 16384, 0.5f},    {14, 4033, 65535, 0.5f},     {14, 4032, 16384, 0.469254f},
      {12, 256, 4095, 0.498412f}, {16, 1, 1, -0.46875f},       {16, 0xFFFFFFFF, 9, -0.5f},
  };
  test::forEachSimdTarget([&](const char* target) {
    for (const auto& [depth, blackLevel, sample, expected] : kCases) {
      const std::array<uint16_t, 16> samples{sample};
      std::array<float, 16> encoded{};
      encodeSquareRoot(samples.data(), depth, blackLevel, encoded.data(), 1);
      EXPECT_NEAR(encoded[0], expected, 1e-6) << target << ", sample " << sample << ", black " << blackLevel;
    }
  });
}

}  // namespace
}  // namespace k7z::jpegxs
