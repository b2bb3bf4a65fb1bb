/*
 * Checks the output stage for colour versions 1 to 3 against a slow scalar model. The first test
 * feeds single samples straight to the row linearizers. The second fills three planes with noise,
 * predicts each pixel with the model and compares that with what runOutputStage writes on each
 * SIMD target. The last uses a single pixel to pin down the byte layout and truncation of several
 * output formats, and which kind of table each one needs. A job only points at its tables and
 * output buffer, so both must outlive the run.
 */
#include <gtest/gtest.h>

#include "color/tables/lut_set.h"
#include "kernels/legacy_rows.h"
#include "kernels/linear_rows.h"
#include "rawproc/output/output_stage.h"
#include "rgb16_buffer.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

std::shared_ptr<const ChannelTable> tableOf(const std::function<float(int)>& entry) {
  auto table = std::make_shared<ChannelTable>();
  for (int i = 0; i < 65536; ++i) (*table)[i] = entry(i);
  return table;
}

float squareLaw(double sample, double top, double light) {
  return static_cast<float>(sample * sample * light / top / top);
}

// One pixel, in single precision.
Vec3 model(const OutputJob& job, std::array<int, 3> samples) {
  // Versions 1 and 2 work on 12-bit codes and version 3 on 16-bit ones, which decides the sample
  // range, the square law and the table index below.
  const LutSet& tables = *job.lutSet;
  const bool twelveBit = job.colorVersion <= 2;
  if (job.interPlaneMode != 0) {
    const int range = twelveBit && job.planeCount != 4 ? 4096 : 65536;
    // Channels 0 and 2 hold half their difference from channel 1, centred on half the range. With
    // range 4096, samples of 1000 in channel 1 and 2148 in channel 0 give 1000 + 4296 - 4096 =
    // 1200.
    for (const size_t c : {0, 2}) samples[c] = std::clamp(samples[1] + 2 * samples[c] - range, 0, range - 1);
    // Four-plane jobs carry 16-bit codes even in the 12-bit versions, so they drop to 12 bits
    // here, after the differences are undone at full precision.
    for (int& sample : samples) sample >>= twelveBit && job.planeCount == 4 ? 4 : 0;
  }
  Vec3 v;
  for (size_t c = 0; c < 3; ++c)
    v[c] = twelveBit ? squareLaw(samples[c], 4095, 65535) : squareLaw(samples[c], 65536, 65536);
  // The weight blends each channel towards its value capped at the clip level. A weight of exactly
  // 0.001f still counts as off, and one of the forms below uses it.
  if (const float w = job.highlightDesaturation; w > 0.001f)
    for (size_t c = 0; c < 3; ++c) v[c] = (1 - w) * v[c] + w * std::min(v[c], tables.clipLevels[c]);
  v = tables.matrix * v;
  for (size_t c = 0; c < 3; ++c) {
    // Adding a half before the cast rounds to nearest. The 12-bit versions then keep the upper 12
    // bits, so 65535 becomes index 4095.
    const int index = static_cast<int>(std::clamp(v[c], 0.0f, 65535.0f) + 0.5f) >> (twelveBit ? 4 : 0);
    v[c] = std::trunc((*tables.outputTables[c])[index] * 65535);
  }
  return v;
}

TEST(KernelV1to3, UndoesEachSampleEncoding) {
  using enum SampleEncoding;
  struct Case {
    std::optional<SampleEncoding> encoding;  // None for 12-bit samples.
    uint16_t sample;
    float light;
  };
  // Worked values: 65535 * 65535 / 65536 is 65534 in single precision, and 819 is a fifth of 4095,
  // so it gives 65535 / 25 = 2621.4. The 12-bit sample 5000 lies above 4095 and must saturate at
  // 65535.
  const Case cases[] = {{kLinear, 1234, 1234},        {kSquareLaw65535, 65535, 65535},
                        {kDctCurve, 256, 1.0000153f}, {kSquareLaw65536, 65535, 65534},
                        {{}, 819, 2621.4f},           {{}, 5000, 65535}};
  forEachSimdTarget([&](const char* target) {
    for (const Case& test : cases) {
      const RowBuffer<uint16_t> buffer = {{{test.sample}}};
      const SampleRow samples = {{.count = 1}, buffer.from(0)};
      RgbRow row;
      if (test.encoding)
        linearizeRow(samples, {*test.encoding}, row);
      else
        linearizeTwelveBitRow(samples, TwelveBitForm::kPlain, row);
      EXPECT_EQ(row[0][0], test.light) << target << " sample " << test.sample;
    }
  });
}

TEST(KernelV1to3, MatchesThePlainModelExactlyInEveryInputForm) {
  // The odd width leaves a remainder at the end of each row for any vector of two or more lanes.
  constexpr ImageSize kSize = {509, 24};
  // Neighbouring entries differ widely, so that an index that is off by one shows.
  const auto scrambled = [](int c) {
    return tableOf([c](int i) { return static_cast<float>(noiseAt(i, c, 9999) / 9998); });
  };
  const LutSet tables = {.matrix = {{{1.7f, -0.5f, -0.1f}, {-0.3f, 1.4f, -0.2f}, {0.1f, -0.6f, 2.1f}}, {-90, 800, 13}},
                         .clipLevels = {50000, 65300, 30000},
                         .outputTables = {scrambled(0), scrambled(1), scrambled(2)}};
  struct Form {
    int32_t version, mode;
    size_t planeCount;
    int range;
    float desaturation;
  };
  // The range has to agree with the one the model derives from version and plane count: 4096 only
  // for versions 1 and 2 without a fourth plane.
  for (const Form form : {Form{3, 1, 4, 65536, 0.4f},
                          {3, 0, 3, 65536, 0.001f},
                          {2, 1, 4, 65536, 1},
                          {1, 1, 3, 4096, 0},
                          {2, 0, 3, 4096, 0.7f}}) {
    OutputJob job = {.planeCount = form.planeCount,
                     .lutSet = &tables,
                     .interPlaneMode = form.mode,
                     .sampleEncoding = SampleEncoding::kSquareLaw65536,
                     .colorVersion = form.version,
                     .highlightDesaturation = form.desaturation,
                     .outputFormat = OUTPUT_RGB16};
    const auto sample = [&](int x, int y, int c) { return static_cast<int>(noiseAt(x, y, form.range, c)); };
    const PlaneStore store(3, kSize.width, kSize.height);
    RgbGrids expected;
    for (int c = 0; c < 3; ++c) {
      Grid(kSize.width, kSize.height, [&](int x, int y) { return sample(x, y, c); }).copyTo(store[c]);
      expected[c] = Grid(kSize.width, kSize.height, [&](int x, int y) {
        return model(job, {sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)})[c];
      });
    }
    forEachSimdTarget([&](const char* target) {
      // Each target gets a new buffer, so pixels left by an earlier target cannot make a later one
      // pass.
      Rgb16Buffer buffer(kSize);
      job.outputBuffer = buffer.data();
      ASSERT_TRUE(runOutputStage(job, PlaneSource(store[0], store[1], store[2])));
      EXPECT_EQ(largestDifference(buffer.pixels(), expected), 0) << target << " version " << form.version;
    });
  }
}

TEST(KernelV1to3, TruncatesToEachComponentWidth) {
  const auto flat = [](float value) { return tableOf([=](int) { return value; }); };
  // Flat tables return the same value at every index, so only the conversion to the output format
  // affects the bytes.
  LutSet tables = {.outputTables = {flat(0.5f), flat(1), flat(0.25f)}};
  const PlaneStore store(1, 1, 1);
  *store[0].data = 7;
  const auto pixelOf = [&](OutputFormatCode format, size_t size) {
    std::vector<uint8_t> bytes(size);
    OutputJob job = {.lutSet = &tables, .outputBuffer = bytes.data(), .outputFormat = format};
    if (!runOutputStage(job, PlaneSource(store[0], store[0], store[0]))) bytes.clear();
    return bytes;
  };
  using Bytes = std::vector<uint8_t>;
  // 0.25 * 255 = 63.75 truncates to 0x3F and 0.5 * 255 = 127.5 to 0x7F; rounding would give 0x40
  // and 0x80.
  EXPECT_EQ(pixelOf(OUTPUT_BGRA8, 4), (Bytes{0x3F, 0xFF, 0x7F, 0xFF}));
  // The ten-bit codes 511, 1023 and 255 sit at bits 22, 12 and 2 of a word stored with its high
  // byte first: 0x7FFFF3FC.
  EXPECT_EQ(pixelOf(OUTPUT_RGB10_PACKED, 4), (Bytes{0x7F, 0xFF, 0xF3, 0xFC}));
  EXPECT_EQ(pixelOf(OUTPUT_RGB16, 6), (Bytes{0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x3F}));
  EXPECT_EQ(pixelOf(OUTPUT_BGRA_FLOAT_BOTTOM_UP, 16),
            (Bytes{0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F}));
  EXPECT_EQ(pixelOf(OUTPUT_RGB_HALF, 6), Bytes{});

  // The assignment replaces the whole set, so the float tables are gone and only half-float output
  // can succeed. Entry 7 is the one that the sample 7 must select.
  tables = {.outputTable16 = std::make_shared<HalfOutputTable>(HalfOutputTable{0, 0, 0, 0, 0, 0, 0, 0x1234})};
  EXPECT_EQ(pixelOf(OUTPUT_RGB_HALF, 6), (Bytes{0x34, 0x12, 0x34, 0x12, 0x34, 0x12}));
  EXPECT_EQ(pixelOf(OUTPUT_RGB16, 6), Bytes{});
}

}  // namespace
}  // namespace k7z::test
