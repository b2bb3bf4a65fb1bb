// A seed that the library refuses would leave its fuzzer testing only the first check.
#include <gtest/gtest.h>

#include "harness.h"

namespace k7z::fuzz {
namespace {

using FuzzTarget = testing::TestWithParam<const Target*>;

TEST_P(FuzzTarget, AcceptsItsSeedsAndSurvivesThemCutShort) {
  const Seeds seeds = GetParam()->seeds();
  ASSERT_FALSE(seeds.empty());
  for (size_t index = 0; index < seeds.size(); ++index) {
    const Bytes bytes = seeds[index].bytes();
    EXPECT_EQ(GetParam()->run(bytes), seeds[index].accepted) << "seed " << index;
    GetParam()->run(std::span(bytes).first(bytes.size() * 2 / 3));
  }
}

INSTANTIATE_TEST_SUITE_P(All, FuzzTarget, testing::ValuesIn(allTargets()),
                         [](const auto& instance) { return instance.param->name(); });

}  // namespace
}  // namespace k7z::fuzz
