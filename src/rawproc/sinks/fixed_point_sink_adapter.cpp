#include "rawproc/sinks/fixed_point_sink_adapter.h"

#include <algorithm>
#include <array>

#include "runtime/buffer_pool.h"

namespace k7z {

void FixedPointSinkAdapter::putRows(const DecodedRows& rows) {
  if (!job_.wantsFloatSamples() || rows.width <= 0) return;
  const auto width = static_cast<size_t>(rows.width);
  const float unit = 1.0f / static_cast<float>(1 << fractionBits_);
  // The pool takes a lock, which every thread would want for every row, so it serves only rows too wide for the stack.
  std::array<float, 16384> onStack;
  const size_t needed = rows.slots.size() * width;
  const PooledArray<float> pooled(needed > onStack.size() ? needed : 0);
  float* const floats = pooled.empty() ? onStack.data() : pooled.data();
  DecodedRows converted = rows;
  for (size_t slot = 0; slot < rows.slots.size(); ++slot) {
    const auto* const in = static_cast<const int32_t*>(rows.slots[slot]);
    if (!in) continue;
    float* const out = floats + slot * width;
    std::transform(in, in + width, out, [unit](int32_t value) { return static_cast<float>(value) * unit; });
    converted.slots[slot] = out;
  }
  sink_.putRows(converted);
}

bool FixedPointSinkAdapter::setFixedPointScale(int mode) {
  const bool known = (mode & 3) != 3;
  fractionBits_ = known ? 28 - (mode & 3) : 28;
  return known;
}

}  // namespace k7z
