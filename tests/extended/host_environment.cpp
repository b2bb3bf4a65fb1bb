#include <gtest/gtest.h>

#include "support/host_clip.h"

namespace k7z::test {
namespace {

struct HostEnvironment final : testing::Environment {
  void SetUp() override { ASSERT_TRUE(shakeHands(HOST_DESKTOP_APP)); }
  void TearDown() override { ZAV_LIB_FINALIZE(); }
};

const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new HostEnvironment);

}  // namespace
}  // namespace k7z::test
