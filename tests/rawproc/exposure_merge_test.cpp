/*
 * Sends one row of samples through the two exposure mergers and checks the output. merged pads the
 * inputs, creates a writer for the chosen format and calls the merger that byBias or byTables
 * wraps, so the tests differ just in data and expectations. The simple merge is held against means
 * worked out by hand, the table-driven one against known light and against a walk through its own
 * tables, sample by sample.
 */
#include "rawproc/dual/exposure_merge.h"

#include <gmock/gmock.h>

#include <cmath>

#include "color/math/half_float.h"
#include "color/settings/processing_settings.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

using Samples = std::vector<uint16_t>;

// Merges one row of pixels, and answers the output's components.
template <typename Component, typename Merge>
std::vector<Component> merged(Samples first, Samples second, OutputFormatCode format, size_t componentsPerPixel,
                              const Merge& merge) {
  // Taken before the padding, so the slack adds readable input but no output pixels.
  const size_t width = first.size() / 3;
  first.resize(3 * (width + kRowSlack));
  second.resize(first.size());
  std::vector<Component> out(width * componentsPerPixel);
  EXPECT_TRUE(merge(ExposurePair{first.data(), second.data(), {width, 1}},
                    *PixelWriter::create({.outputBuffer = out.data(), .outputFormat = format}, width, 1)));
  return out;
}

auto byBias(float bias) {
  return [=](const ExposurePair& pair, const PixelWriter& out) { return mergeExposurePairSimd(pair, bias, out); };
}

// Every finite half float, out of order.
Samples halves(size_t step) {
  // The one extra entry makes 63489 samples, which divide into whole pixels of three.
  Samples codes(2 * (kLargestHalfCode + 1) + 1);
  // The low bit of i gives the sign and the rest steps through the magnitudes. The step must share
  // no factor with their number, 31744, or some would be skipped; 1 and 7919 share none.
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = (i / 2 * step) % (kLargestHalfCode + 1) | (i % 2) << 15;
  return codes;
}

TEST(SimpleMerge, PacksTheWeightedMeanInEveryLayout) {
  using testing::ElementsAre;
  // Bias 0.5 gives the first exposure (1 + 0.5) / 2 = 0.75 of the weight, so the second mean is
  // 750 + 5250.
  const Samples first = {65535, 1000, 0}, second = {65535, 21000, 1027};  // Means: 65535, 6000 and 256.75.
  forEachSimdTarget([&](const char* target) {
    SCOPED_TRACE(target);
    EXPECT_THAT(merged<uint16_t>(first, second, OUTPUT_RGB16, 3, byBias(0.5f)), ElementsAre(65535, 6000, 256));
    // Scaled by 255 / 65535 and truncated: 256.75 comes to 0.999 and gives 0, where a shift by 8
    // bits would give 1.
    EXPECT_THAT(merged<uint8_t>(first, second, OUTPUT_BGR8, 3, byBias(0.5f)), ElementsAre(0, 23, 255));
    EXPECT_THAT(merged<uint8_t>(first, second, OUTPUT_BGRA8, 4, byBias(0.5f)), ElementsAre(0, 23, 255, 255));
    EXPECT_THAT(merged<uint8_t>(first, second, OUTPUT_RGB10_PACKED, 4, byBias(0.5f)),
                ElementsAre(0xFF, 0xC5, 0xD0, 0x10));  // 1023, 93, 4
    EXPECT_THAT(merged<float>(first, second, OUTPUT_BGRA_FLOAT_BOTTOM_UP, 4, byBias(0.5f)),
                ElementsAre(256.75f / 65535, 6000.0f / 65535, 1, 1));
    // The weights stay between 0 and 1, so a bias of 3 or -3 returns one input unchanged.
    EXPECT_EQ(merged<uint16_t>(first, second, OUTPUT_RGB16, 3, byBias(3)), first);
    EXPECT_EQ(merged<uint16_t>(first, second, OUTPUT_RGB16, 3, byBias(-3)), second);
  });
}

TEST(SimpleMerge, AveragesHalfFloatsAndTruncates) {
  const Samples first = halves(1), zero(first.size());
  forEachSimdTarget([&](const char* target) {
    const Samples out = merged<uint16_t>(first, zero, OUTPUT_RGB_HALF, 3, byBias(0.5f));
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(halfToFloat(out[i]), truncateToHalf(0.75f * halfToFloat(first[i]))) << target << " " << first[i];
  });
}

std::shared_ptr<const HalfFloatLutSet> tablesOf(int32_t gamma, uint32_t iso, float bias) {
  ProcessingSettings settings{.colorVersion = 4,
                              .gammaCurve = gamma,
                              .colorSpace = COLOR_SPACE_REC709,
                              .kelvin = 5600,
                              .iso = iso,
                              .blendBias = bias,
                              .exposureStops = 3};
  settings.sensor.sensorCode = 6;
  settings.sensor.colorScienceRef = 5;
  settings.liftGammaGain[2].gain = 0.5f;
  return acquireHalfFloatLutSet(settings);
}

// Holds a reference, so the tables must outlive the returned function.
auto byTables(const HalfFloatLutSet& tables) {
  return [&](const ExposurePair& pair, const PixelWriter& out) { return mergeExposurePair(pair, tables, out); };
}

TEST(VelmotionMerge, RecoversTheLightBeyondTheFirstExposuresClip) {
  Samples first, second;
  std::vector<float> lights;
  for (int i = 0; i < 90; ++i) {
    // Lights fall from 24 in eighths of a stop, and the first 13 lie above 8, where the first
    // exposure clips. The second holds an eighth of the light, for the 3 stops in the settings,
    // and peaks at 3.
    lights.push_back(24 * std::exp2(static_cast<float>(-i) / 8));
    first.push_back(floatToHalf(std::min(lights.back(), 8.0f)));
    second.push_back(floatToHalf(lights.back() / 8));
  }
  const auto tables = tablesOf(kGammaFlatLinear, 1600, 0);
  // This compares pointers: equal settings must give the same set while it is held.
  EXPECT_EQ(tables, tablesOf(kGammaFlatLinear, 1600, 0));
  const Samples out = merged<uint16_t>(first, second, OUTPUT_RGB_HALF, 3, byTables(*tables));
  for (size_t i = 0; i < lights.size(); ++i) EXPECT_NEAR(halfToFloat(out[i]) / lights[i], 2, 0.02) << lights[i];
}

TEST(VelmotionMerge, RunsEveryHalfFloatThroughTheLook) {
  const Samples first = halves(1), second = halves(7919);
  for (const float bias : {1.0f, -1.0f, 0.5f}) {
    const auto tables = tablesOf(GAMMA_BT1886, 800, bias);
    Samples codes;
    std::vector<float> values;
    for (size_t i = 0; i < first.size(); ++i) {
      // The sum of the two compressed inputs becomes a half code, which indexes the next table.
      // The log blend table has a part in the chain just when the bias is below 1.
      const float sum = tables->compressCurve[first[i]] + tables->compressCurve[second[i]];
      const uint16_t light = tables->mergedToLinear[floatToHalf(sum)];
      values.push_back(halfToFloat(tables->outputCurves[i % 3][bias < 1 ? tables->logBlend[light] : light]));
      codes.push_back(static_cast<uint16_t>(65535 * values.back()));
    }
    if (bias < 1) {
      const double share = (1 - bias) / 2;
      // At bias 0.5 the share is 0.25, and 0.75 * 9 + 0.25 * 0.5 gives 6.875.
      EXPECT_NEAR(halfToFloat(tables->logBlend[floatToHalf(9)]), (1 - share) * 9 + share * 0.5, 0.004);
    }
    forEachSimdTarget([&](const char* target) {
      EXPECT_TRUE(merged<uint16_t>(first, second, OUTPUT_RGB16, 3, byTables(*tables)) == codes) << target;
      const auto floats = merged<float>(first, second, OUTPUT_BGRA_FLOAT_BOTTOM_UP, 4, byTables(*tables));
      // Blue comes first in the output, so red, where i % 3 is 0, sits at index 2 of its four
      // components.
      for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(floats[i / 3 * 4 + 2 - i % 3], values[i]) << target;
    });
  }
}

}  // namespace
}  // namespace k7z::test
