/*
 * Narrows Highway's dispatch to one target at a time around a callback, and lifts the restriction
 * on leaving, even when the callback throws.
 */
#include "support/simd_targets.h"

#include <hwy/targets.h>

namespace k7z::test {

void forEachSimdTarget(const std::function<void(const char*)>& body) {
  struct Restore {
    ~Restore() { hwy::SetSupportedTargetsForTest(0); }
  } restore;
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    body(hwy::TargetName(target));
  }
}

}  // namespace k7z::test
