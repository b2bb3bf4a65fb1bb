#include "rawproc/sinks/fixed_point_sink_adapter.h"

#include <algorithm>

#include "runtime/buffer_pool.h"

namespace k7z {

void FixedPointSinkAdapter::putRows(const DecodedRows& rows) {
  if (!job_.wantsFloatSamples() || rows.width <= 0) return;
  const auto width = static_cast<size_t>(rows.width);
  const float unit = 1.0f / static_cast<float>(1 << fractionBits_);
  const PooledArray<float> floats(rows.slots.size() * width);
  DecodedRows converted = rows;
  for (size_t slot = 0; slot < rows.slots.size(); ++slot) {
    const auto* const in = static_cast<const int32_t*>(rows.slots[slot]);
    if (!in) continue;
    float* const out = floats.data() + slot * width;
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
