/*
 * Runs storeDecodedRows on short rows and compares the 16-bit planes that it fills. One test
 * checks how float samples, on each SIMD target, and integer samples convert; the other stores six
 * known samples into a padded buffer to show where they may land. Slots and planes are numbered
 * differently: slot 2 fills plane 0, and slot 0 fills plane 1.
 */
#include "image/frame_sink.h"

#include <gmock/gmock.h>

#include <limits>
#include <vector>

#include "support/simd_targets.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;

TEST(StoreDecodedRows, ConvertsBothSampleForms) {
  // Floats map as (sample + 0.5) * 65536, then clamp: 0.4999 gives 65529, and 0.5 gives 65536,
  // stored as 65535.
  const std::pair<float, uint16_t> cases[] = {{-0.5f, 0},
                                              {0.0f, 32768},
                                              {0.4999f, 65529},
                                              {0.5f, 65535},
                                              {1e30f, 65535},
                                              {-1e30f, 0},
                                              {std::numeric_limits<float>::quiet_NaN(), 0}};
  forEachSimdTarget([&](const char* target) {
    for (const auto& [sample, expected] : cases) {
      const std::vector<float> in(19, sample);
      // No expected value is 1, so a sample left unwritten shows.
      std::vector<uint16_t> out(19, 1);
      storeDecodedRows({.planes = {{{out.data(), 19, 1, 19}}}}, {.slots = {nullptr, nullptr, in.data()}, .width = 19});
      EXPECT_THAT(out, testing::Each(expected)) << target << " " << sample;
    }
  });

  // Integers map as (sample + 4096) / 2, clamped to 0..4095: 5000 would give 4548.
  const int16_t in[] = {0, 4095, 5000, -4097};
  uint16_t out[4];
  storeDecodedRows({.planes = {{{}, {out, 4, 1, 4}}}, .floatSamples = false}, {.slots = {in}, .width = 4});
  EXPECT_THAT(out, ElementsAre(2048, 4095, 4095, 0));
}

TEST(StoreDecodedRows, DropsMarginsAndNeverLeavesItsRow) {
  const int16_t in[] = {-4094, -4092, -4090, -4088, -4086, -4084};  // Stored as 1..6.
  const auto store = [&](DecodedRows rows) {
    std::vector<uint16_t> padded(10);
    rows.slots = {in};
    rows.width = 6;
    storeDecodedRows({.planes = {{{}, {&padded[3], 4, 1, 10}}}, .floatSamples = false, .replicateEdges = true}, rows);
    return padded;
  };
  // The margins drop 1 and 6; the edge values 2 and 5 are repeated two places outwards, and the
  // outermost zeros must survive.
  EXPECT_THAT(store({.row = 1, .margins = {.top = 1, .left = 1, .right = 1}}),
              ElementsAre(0, 2, 2, 2, 3, 4, 5, 5, 5, 0));
  EXPECT_THAT(store({.margins = {.left = 1}, .x = 1, .strip = 2, .strips = 2}),
              ElementsAre(0, 0, 0, 0, 0, 2, 3, 3, 3, 0));
  // Margins of 4 and 4 exceed the six samples, so the width left must count as none.
  for (const DecodedRows& outside : {DecodedRows{.margins = {.top = 1}}, DecodedRows{.row = 1}, DecodedRows{.x = 4},
                                     DecodedRows{.x = -3}, DecodedRows{.margins = {.left = 4, .right = 4}}})
    EXPECT_THAT(store(outside), testing::Each(0));
}

}  // namespace
}  // namespace k7z::test
