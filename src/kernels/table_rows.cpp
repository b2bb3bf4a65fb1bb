/*
 * Converts row pieces a whole vector at a time: sample codes become floats through a table per
 * channel, and scaled floats become integer codes. The row loops are compiled once for each SIMD
 * target. The functions at the end exist once and forward to the build chosen for the running CPU.
 */
#include "kernels/table_rows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/table_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

void lookupChannels(const SampleRow& indices, const ChannelTables& tables, RgbRow& out) {
  const size_t count = indices.span.count;
  out.span = indices.span;
  for (size_t c = 0; c < 3; ++c) {
    const uint16_t* const index = indices.channels[c];
    const float* const table = tables[c];
    // The last step may run up to kLanes - 1 elements past `count`, within kRowSlack; stray
    // samples are still valid indices, as 16 bits cannot exceed 65535.
    for (size_t x = 0; x < count; x += kLanes)
      storeFloats(hn::GatherIndex(kFloats, table, loadSamples(index + x)), out[c] + x);
  }
}

void truncateToCodes(const RgbRow& values, float scale, int bits, RowBuffer<uint16_t>& codes) {
  const auto top = static_cast<float>((1 << bits) - 1);
  const size_t count = values.span.count;
  for (size_t c = 0; c < 3; ++c) {
    for (size_t x = 0; x < count; x += kLanes) {
      // Clamping comes first because the conversion needs numbers that fit. With 10 bits and scale
      // 1023, 0.5 gives 511.5, then 511, stored as 511 << 6 = 32704.
      const Ints component = toInts(clampTo(loadFloats(values[c] + x) * splat(scale), top));
      storeSamples(hn::ShiftLeftSame(component, 16 - bits), codes[c] + x);
    }
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(lookupChannels);
HWY_EXPORT(truncateToCodes);

void lookupChannels(const SampleRow& indices, const ChannelTables& tables, RgbRow& out) {
  HWY_DYNAMIC_DISPATCH(lookupChannels)(indices, tables, out);
}
void truncateToCodes(const RgbRow& values, float scale, int bits, RowBuffer<uint16_t>& codes) {
  HWY_DYNAMIC_DISPATCH(truncateToCodes)(values, scale, bits, codes);
}

}  // namespace k7z
#endif
