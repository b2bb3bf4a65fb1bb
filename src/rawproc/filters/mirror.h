#pragma once

#include <algorithm>
#include <cstddef>

namespace k7z {

// The sample that stands for position i of a line, which is reflected about its first and last sample. A line that is
// too short for that repeats its far end.
constexpr ptrdiff_t mirrored(ptrdiff_t i, size_t length) {
  const ptrdiff_t last = static_cast<ptrdiff_t>(length) - 1;
  return std::clamp<ptrdiff_t>(i < 0 ? -i : std::min(i, 2 * last - i), 0, last);
}

}  // namespace k7z
