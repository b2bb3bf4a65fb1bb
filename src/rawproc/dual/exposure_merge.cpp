/*
 * Merges two decoded exposures piece by piece and writes the result in the output's component
 * type. One way looks both samples up in a curve, adds them and sends the sum through a table
 * built beforehand; the other takes a weighted mean. Both share the path from forEachSpan, which
 * hands out pieces of rows, through forEachPair, which splits them into channels and vectors, to a
 * row buffer and the writer. The vector code is compiled for each SIMD target and the variant is
 * picked at run time.
 */
#include "rawproc/dual/exposure_merge.h"

#include <algorithm>

#include "color/math/half_float.h"
#include "rawproc/image_source.h"
#include "rawproc/planes/plane_store.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this same file again for each further target, so the path must stay
// the file's own. What may exist only once stands under HWY_ONCE.
#define HWY_TARGET_INCLUDE "rawproc/dual/exposure_merge.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

using Codes = hn::Vec<SampleTag>;

// Zero-extends, so a code can serve directly as a table index from 0 to 65535.
HWY_INLINE Ints widen(Codes codes) { return hn::PromoteTo(kInts, codes); }

HWY_INLINE Floats valueOfHalf(Codes codes) {
  return hn::PromoteTo(kFloats, hn::BitCast(hn::Rebind<hwy::float16_t, FloatTag>(), codes));
}

// floatToHalf, but NaN counts as infinite.
HWY_INLINE Ints halfOfValue(Floats values) {
  const Floats magnitude = hn::Abs(values);
  // Dropping 13 bits leaves a 10-bit mantissa, cut and not rounded, and subtracting 112 moves the
  // exponent's bias from 127 to 15. For 1.0 that is 130048 - 114688 = 15360, or 0x3C00.
  const Ints normal = hn::ShiftRight<13>(hn::BitCast(kInts, magnitude)) - splatInt(112 << 10);
  // A half below 2^-14 counts steps of 2^-24, hence the scale. The clamp keeps large values, whose
  // result is not used, within the range of an integer.
  const Ints subnormal = toInts(clampTo(magnitude * splat(0x1p24f), 1024));
  const Ints sign = hn::ShiftRight<16>(hn::BitCast(kInts, values)) & splatInt(kHalfSignBit);
  // A normal code under 1024 has no exponent left, so the subnormal one replaces it. The upper
  // limit catches infinity, NaN and values too large for a half.
  return sign | hn::IfThenElse(normal < splatInt(1024), subnormal, hn::Min(normal, splatInt(kLargestHalfCode)));
}

// Calls merge(channel, x, first exposure's samples, second's) for a piece of a row.
template <typename Merge>
HWY_INLINE void forEachPair(const ExposurePair& pair, RowSpan span, const Merge& merge) {
  const size_t offset = 3 * (span.y * pair.size.width + span.x);
  const uint16_t *const first = pair.first + offset, *const second = pair.second + offset;
  // Whole vectors are read and merged even where the piece ends inside one. In the last row that
  // runs past the image, which is why ExposurePair demands slack after it, and the buffers filled
  // by `merge` need the same room.
  for (size_t x = 0; x < span.count; x += kLanes) {
    Codes a[3], b[3];
    hn::LoadInterleaved3(SampleTag(), first + 3 * x, a[0], a[1], a[2]);
    hn::LoadInterleaved3(SampleTag(), second + 3 * x, b[0], b[1], b[2]);
    for (size_t c = 0; c < 3; ++c) merge(c, x, a[c], b[c]);
  }
}

// `outputOfSum` has a table for each channel, of 16-bit codes or of the bits of floats.
void mergeByTables(const ExposurePair& pair, RowSpan span, const float* compressCurve, const int32_t* outputOfSum,
                   const PixelWriter& out) {
  // A lambda does not inherit the target of the function around it, so each one that uses vectors
  // needs HWY_ATTR.
  const auto merged = [=](size_t c, Codes a, Codes b) HWY_ATTR {
    const Floats sum =
        hn::GatherIndex(kFloats, compressCurve, widen(a)) + hn::GatherIndex(kFloats, compressCurve, widen(b));
    // The sum's half-float code is the index, and each channel's table starts kHalfCodeCount
    // entries after the last.
    return hn::GatherIndex(kInts, outputOfSum + c * kHalfCodeCount, halfOfValue(sum));
  };
  if (out.componentType() == ComponentType::kFloat) {
    RgbRow values;
    values.span = span;
    forEachPair(pair, span, [&](size_t c, size_t x, Codes a, Codes b) HWY_ATTR {
      storeFloats(hn::BitCast(kFloats, merged(c, a, b)), values[c] + x);
    });
    return out.writeFloats(values);
  }
  RowBuffer<uint16_t> codes;
  forEachPair(pair, span,
              [&](size_t c, size_t x, Codes a, Codes b) HWY_ATTR { storeSamples(merged(c, a, b), codes[c] + x); });
  out.writeCodes({span, codes.from(0)});
}

void mergeByWeight(const ExposurePair& pair, RowSpan span, float firstWeight, const PixelWriter& out) {
  // Both forms give one exposure exactly at either end, and keep what the two agree on.
  const auto mean = [=](Floats a, Floats b) HWY_ATTR {
    return firstWeight < 0.5f ? hn::MulAdd(splat(firstWeight), a - b, b) : hn::MulAdd(splat(1 - firstWeight), b - a, a);
  };
  // For integer codes. Half floats go through valueOfHalf instead, since a mean of their bits
  // would not be a mean of their values.
  const auto meanCode = [&](Codes a, Codes b) HWY_ATTR { return mean(toFloats(widen(a)), toFloats(widen(b))); };
  const auto write = [&](const auto& codeOf) HWY_ATTR {
    RowBuffer<uint16_t> codes;
    forEachPair(pair, span,
                [&](size_t c, size_t x, Codes a, Codes b) HWY_ATTR { storeSamples(codeOf(a, b), codes[c] + x); });
    out.writeCodes({span, codes.from(0)});
  };
  switch (out.componentType()) {
    case ComponentType::kHalf:
      return write([&](Codes a, Codes b) HWY_ATTR { return halfOfValue(mean(valueOfHalf(a), valueOfHalf(b))); });
    case ComponentType::k16Bit: return write([&](Codes a, Codes b) HWY_ATTR { return toInts(meanCode(a, b)); });
    case ComponentType::k10Bit:  // 1024 saturates.
      return write([&](Codes a, Codes b)
                       HWY_ATTR { return hn::ShiftLeft<6>(toInts(meanCode(a, b) / splat(65535.0f / 1024))); });
    case ComponentType::k8Bit:
      // Puts the 8-bit value in the high byte: 65535 / 257 = 255, stored as 65280.
      return write([&](Codes a, Codes b) HWY_ATTR { return hn::ShiftLeft<8>(toInts(meanCode(a, b) / splat(257))); });
    case ComponentType::kFloat: break;
  }
  RgbRow values;
  values.span = span;
  forEachPair(pair, span, [&](size_t c, size_t x, Codes a, Codes b) HWY_ATTR {
    storeFloats(meanCode(a, b) / splat(65535), values[c] + x);
  });
  out.writeFloats(values);
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(mergeByTables);
HWY_EXPORT(mergeByWeight);

namespace {

bool forEachSpan(ImageSize size, FunctionRef<void(RowSpan)> work) {
  return forEachTile(size, [&](const Tile& tile) {
    for (size_t y = tile.top; y < tile.bottom; ++y) work({tile.left, y, tile.width()});
  });
}

// Half output returns before the other tables are touched, so it needs mergedToLinear alone. For
// float output the integer carries the bits of the float, which mergeByTables casts back.
int32_t outputOfSum(const HalfFloatLutSet& tables, size_t channel, size_t sum, ComponentType type) {
  const uint16_t light = tables.mergedToLinear[sum];
  if (type == ComponentType::kHalf) return light;
  const uint16_t value = tables.outputCurves[channel][tables.logBlend.empty() ? light : tables.logBlend[light]];
  return type == ComponentType::kFloat ? std::bit_cast<int32_t>(halfToFloat(value)) : tables.halfTo16[value];
}

}  // namespace

bool mergeExposurePair(const ExposurePair& pair, const HalfFloatLutSet& tables, const PixelWriter& out) {
  const ComponentType type = out.componentType();
  if (type != ComponentType::kHalf && tables.halfTo16.empty()) return false;

  // Four lookups for each sample become one.
  const PooledArray<int32_t> chained(3 * kHalfCodeCount);
  forEachItem(3, [&](size_t c) {
    for (size_t sum = 0; sum < kHalfCodeCount; ++sum)
      chained[c * kHalfCodeCount + sum] = outputOfSum(tables, c, sum, type);
  });
  return forEachSpan(pair.size, [&](RowSpan span) {
    HWY_DYNAMIC_DISPATCH(mergeByTables)(pair, span, tables.compressCurve.data(), chained.data(), out);
  });
}

bool mergeExposurePairSimd(const ExposurePair& pair, float bias, const PixelWriter& out) {
  // Maps a bias of -1, 0, 0.5 and 1 to weights of 0, 0.5, 0.75 and 1. A bias beyond either end is
  // held there, and NaN fails the comparison and gives 0.
  const float firstWeight = bias > -1 ? std::min(0.5f + bias / 2, 1.0f) : 0;
  return forEachSpan(pair.size, [&](RowSpan span) {
    HWY_DYNAMIC_DISPATCH(mergeByWeight)(pair, span, firstWeight, out);
  });
}

}  // namespace k7z
#endif
