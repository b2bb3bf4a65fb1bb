/*
 * Stores decoded rows as 16-bit samples in the destination planes. For each slot, storeDecodedRows
 * finds the plane, lets keptSamples cut off margins and clip to the plane, then converts the rest
 * with a vector routine for floats or a plain loop for integers. The float routine is compiled
 * once for each instruction set and chosen at run time.
 */
#include "image/frame_sink.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/frame_sink.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

template <class D>
HWY_INLINE void convertFloats(D d, const float* in, uint16_t* out) {
  // Maps -0.5 to 0, 0 to 32768 and 0.5 to 65536, which the later Min brings down to 65535.
  const auto scaled = hn::Mul(hn::Add(hn::LoadU(d, in), hn::Set(d, 0.5f)), hn::Set(d, 65536.0f));
  const auto positive = hn::IfThenElseZero(hn::Gt(scaled, hn::Zero(d)), scaled);  // Also turns NaN into 0.
  const auto whole = hn::ConvertTo(hn::RebindToSigned<D>(), hn::Min(positive, hn::Set(d, 65535.0f)));
  const hn::Rebind<uint16_t, D> d16;
  hn::StoreU(hn::DemoteTo(d16, whole), d16, out);
}

// Touches exactly `count` samples: another thread may be writing the neighbouring strip.
void storeFloatRow(const float* HWY_RESTRICT in, uint16_t* HWY_RESTRICT out, size_t count) {
  const hn::ScalableTag<float> d;
  size_t x = 0;
  // Whole vectors run only while they fit. The remainder goes through the same conversion one lane
  // at a time, so nothing is written past count.
  for (; x + hn::Lanes(d) <= count; x += hn::Lanes(d)) convertFloats(d, in + x, out + x);
  for (; x < count; ++x) convertFloats(hn::CappedTag<float, 1>(), in + x, out + x);
}

}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {
namespace {

HWY_EXPORT(storeFloatRow);

void storeIntegerRow(const int16_t* in, uint16_t* out, size_t count) {
  // The sum is taken in int, then halved: -4096 gives 0, 0 gives 2048, and 4095 gives 8191 >> 1 =
  // 4095.
  for (size_t x = 0; x < count; ++x) out[x] = static_cast<uint16_t>((std::clamp<int>(in[x], -4096, 4095) + 4096) >> 1);
}

}  // namespace

KeptSamples keptSamples(const DecodedRows& rows, size_t planeWidth, size_t planeHeight) {
  const Margins& margins = rows.margins;
  const int64_t row = int64_t{rows.row} - margins.top;
  // With x = 100, width = 120 and margins of 8 on both sides, the kept samples start at column 108
  // and number at most 104. The 64-bit sums cannot overflow, whatever the int fields hold.
  const int64_t column = rows.x == 0 ? 0 : int64_t{rows.x} + margins.left;
  const int64_t count =
      std::min(int64_t{rows.width} - margins.left - margins.right, static_cast<int64_t>(planeWidth) - column);
  // Rows of the top margin come out negative and are dropped here. A negative left margin is
  // refused too, because the caller also adds it to the source pointer.
  if (row < 0 || row >= static_cast<int64_t>(planeHeight) || column < 0 || count <= 0 || margins.left < 0 ||
      margins.right < 0)
    return {};
  return {static_cast<int>(row), static_cast<int>(column), static_cast<int>(count)};
}

void storeDecodedRows(const RowDestination& destination, const DecodedRows& rows) {
  for (size_t slot = 0; slot < rows.slots.size(); ++slot) {
    const Plane<uint16_t>& plane = destination.planes[kPlaneOfSlot[slot]];
    if (!rows.slots[slot] || !plane.data) continue;
    const auto [row, column, count] = keptSamples(rows, plane.width, plane.height);
    if (count == 0) continue;

    uint16_t* out = plane.row(row) + column;
    if (destination.floatSamples) {
      HWY_DYNAMIC_DISPATCH(storeFloatRow)(static_cast<const float*>(rows.slots[slot]) + rows.margins.left, out, count);
    } else {
      storeIntegerRow(static_cast<const int16_t*>(rows.slots[slot]) + rows.margins.left, out, count);
    }
    if (!destination.replicateEdges) continue;
    if (rows.strip == 1) out[-2] = out[-1] = out[0];
    if (rows.strip == rows.strips) out[count + 1] = out[count] = out[count - 1];
  }
}

}  // namespace k7z
#endif
