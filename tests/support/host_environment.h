// What every program that calls the library as a host does around its tests. Using it needs the shared library and
// GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <exception>

#include "support/host_job.h"

namespace k7z::test {

// Shakes hands once before the first test and finalizes after the last, as a host does in its life. What the library
// keeps for that whole life no test can give back, so a test fails that leaves some of it for later tests to meet: the
// first that leaves a pixel-fix list under the identifier that the builder's clips share by default.
inline void useHostEnvironment(uint32_t options) {
  struct Environment final : testing::Environment {
    explicit Environment(uint32_t hostOptions) : options(hostOptions) {}
    void SetUp() override { ASSERT_TRUE(shakeHands(options)); }
    void TearDown() override { ZAV_LIB_FINALIZE(); }
    const uint32_t options;
  };
  struct LeftPixelFixes final : testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
      if (reported) return;  // Later tests meet the list too, but did not leave it.
      try {
        if (!defaultIdentifierHasPixelFixes()) return;
        ADD_FAILURE() << "the test left a pixel-fix list that clips of the default identifier now take; give its "
                         "mapped clips an identifier of their own";
      } catch (const std::exception& error) {
        ADD_FAILURE() << "cannot tell whether the test left a pixel-fix list: " << error.what();
      }
      reported = true;
    }
    bool reported = false;
  };
  testing::AddGlobalTestEnvironment(new Environment(options));
  testing::UnitTest::GetInstance()->listeners().Append(new LeftPixelFixes);
}

}  // namespace k7z::test
