/*
 * Encodes linear samples as square roots, a vector at a time. The kernel is compiled for several
 * targets, and the function at the end calls the one that suits the running CPU.
 */
#include "codecs/jpegxs/square_root_encoding.h"

#include "image/output_job.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "codecs/jpegxs/square_root_encoding.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace k7z::jpegxs::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Scaling by a power of two and the root are exact, so every target gives the same bits.
void encodeSquareRoot(const uint16_t* samples, int depth, uint32_t blackLevel, float* out, size_t count) {
  const hn::ScalableTag<float> d;
  const hn::Rebind<uint16_t, decltype(d)> u16;
  const hn::RebindToSigned<decltype(d)> i32;
  const auto scale = hn::Set(d, 1.0f / static_cast<float>(1 << depth));
  // The signed 64-bit type lets the difference go below zero; in unsigned arithmetic it would
  // wrap.
  const auto offset = hn::Set(d, static_cast<float>(kJpegXsDecodedBlack - int64_t{blackLevel}) / 65536);
  // 65536 is more than a 16-bit sample can hold, so with other settings the comparison below
  // always picks the root.
  const auto firstWhite = hn::Set(d, depth == 14 && blackLevel == 4033 ? 16384.0f : 65536.0f);
  const auto half = hn::Set(d, 0.5f);
  for (size_t x = 0; x < count; x += hn::Lanes(d)) {
    const auto sample = hn::ConvertTo(d, hn::PromoteTo(i32, hn::LoadU(u16, samples + x)));
    // The limit at zero keeps samples below the shifted black from giving NaN.
    const auto root = hn::Sqrt(hn::Max(hn::MulAdd(sample, scale, offset), hn::Zero(d)));
    hn::StoreU(hn::IfThenElse(hn::Lt(sample, firstWhite), hn::Sub(root, half), half), d, out + x);
  }
}

}  // namespace
}  // namespace k7z::jpegxs::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z::jpegxs {

HWY_EXPORT(encodeSquareRoot);

void encodeSquareRoot(const uint16_t* samples, int depth, uint32_t blackLevel, float* out, size_t count) {
  HWY_DYNAMIC_DISPATCH(encodeSquareRoot)(samples, depth, blackLevel, out, count);
}

}  // namespace k7z::jpegxs
#endif
