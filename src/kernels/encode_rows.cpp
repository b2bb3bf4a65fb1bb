#include "kernels/encode_rows.h"

#include "color/math/transfer_functions.h"
#include "color/tables/lut_set.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/encode_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/logarithm-inl.h"
#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

constexpr float kKnee = 0.05f;
constexpr float kBlueKnee = 0.5f;

void applyCameraMatrix(RgbRow& row, const AffineMatrix& matrix) {
  const Matrix3 m = matrix.linear;  // A copy, which the stores cannot alias.
  const Vec3 offset = matrix.offset - Vec3::all(kVym2Pedestal);
  transformPixels(row, [&](Floats& r, Floats& g, Floats& b) HWY_ATTR {
    const Floats red = weightedSum(m[0], r, g, b, offset[0]), green = weightedSum(m[1], r, g, b, offset[1]);
    b = weightedSum(m[2], r, g, b, offset[2]);
    r = red;
    g = green;
  });
}

// The curve below a knee t is t ((ratio + 1) / (t + 1))^((t + 1) / t), which meets the identity with equal slope.
// The exponent for kKnee is 21 but for one unit in the last place, which moves the result by less than its rounding.
HWY_INLINE Floats belowKnee(Floats ratio) {
  // The 21st power of anything under 1/16 is as good as 0, and would be a slow subnormal.
  const Floats t = hn::Max((ratio + splat(1.0f)) * splat(1 / (1 + kKnee)), splat(1.0f / 16));
  const Floats t2 = t * t, t5 = t2 * t2 * t, t10 = t5 * t5;
  return t10 * t10 * (t * splat(kKnee));
}

HWY_INLINE Floats belowBlueKnee(Floats ratio) {
  const Floats t = hn::ZeroIfNegative((ratio + splat(1.0f)) * splat(1 / (1 + kBlueKnee)));
  return t * t * (t * splat(kBlueKnee));
}

void applyRatioSoftFloor(RgbRow& row) {
  transformPixels(row, [](Floats& r, Floats& g, Floats& b) HWY_ATTR {
    const Floats largest = maxOf(r, g, b);
    const Floats knee = largest * splat(kKnee);
    const auto lit = largest > hn::Zero(kFloats);
    if (hn::AllFalse(kFloats, hn::And(lit, minOf(r, g, b) < knee))) return;
    const Floats inverse = splat(1.0f) / largest;
    const auto lift = [&](Floats v) HWY_ATTR {
      return hn::IfThenElse(hn::And(lit, v < knee), largest * belowKnee(v * inverse), v);
    };
    r = lift(r);
    g = lift(g);
    b = lift(b);
  });
}

void compressColorRatios(RgbRow& row) {
  transformPixels(row, [](Floats& r, Floats& g, Floats& b) HWY_ATTR {
    const Floats largest = maxOf(r, g, b), middle = medianOf(r, g, b), least = minOf(r, g, b);
    const Floats spread = largest - least;
    const auto blue = b == largest;
    const auto dominated = hn::And(hn::And(largest > hn::Zero(kFloats), largest > middle), spread >= splat(1.0f));
    const auto moves = hn::And(dominated, least < largest * hn::IfThenElse(blue, splat(kBlueKnee), splat(kKnee)));
    if (hn::AllFalse(kFloats, moves)) return;
    const Floats ratio = least / largest;
    const Floats lifted = largest * hn::IfThenElse(blue, belowBlueKnee(ratio), belowKnee(ratio));
    const Floats shrink = (largest - lifted) / spread;
    // Counted from the least channel, which so lands on the curve without losing digits to the largest.
    const auto move = [&](Floats v) HWY_ATTR {
      return hn::IfThenElse(hn::And(moves, v < largest), hn::MulAdd(v - least, shrink, lifted), v);
    };
    r = move(r);
    g = move(g);
    b = move(b);
  });
}

void encodeQlog10(RgbRow& row, float scale) {
  constexpr auto kCodesPerStop = static_cast<float>(double{kQlog10Scale} * std::numbers::ln2 * std::numbers::log10e);
  const Floats toUnit = splat(scale / 65535);
  const size_t count = row.span.count;
  for (float* channel : row.channels) {
    for (size_t i = 0; i < count; i += kLanes) {
      const Floats x = hn::MulAdd(loadFloats(channel + i), toUnit, splat(kQlog10Offset));
      const Floats curve = splat(kCodesPerStop) * binaryLog(hn::MulAdd(x, splat(kQlog10Gain), splat(1.0f)));
      storeFloats(hn::IfThenElse(x >= hn::Zero(kFloats), curve, x * splat(15.192687f)), channel + i);
    }
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(applyCameraMatrix);
HWY_EXPORT(applyRatioSoftFloor);
HWY_EXPORT(compressColorRatios);
HWY_EXPORT(encodeQlog10);

void applyCameraMatrix(RgbRow& row, const AffineMatrix& matrix) {
  HWY_DYNAMIC_DISPATCH(applyCameraMatrix)(row, matrix);
}
void applyRatioSoftFloor(RgbRow& row) { HWY_DYNAMIC_DISPATCH(applyRatioSoftFloor)(row); }
void compressColorRatios(RgbRow& row) { HWY_DYNAMIC_DISPATCH(compressColorRatios)(row); }
void encodeQlog10(RgbRow& row, float scale) { HWY_DYNAMIC_DISPATCH(encodeQlog10)(row, scale); }

}  // namespace k7z
#endif
