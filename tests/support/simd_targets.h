#pragma once

#include <functional>

namespace k7z::test {

// Calls `body` once for each SIMD target that was built and that this processor runs, with dispatch forced to it.
// `body` gets the target's name, for SCOPED_TRACE.
void forEachSimdTarget(const std::function<void(const char* target)>& body);

}  // namespace k7z::test
