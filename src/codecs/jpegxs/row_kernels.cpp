/*
 * Carries picture rows from coefficients to output samples with Highway vectors. Coefficients are
 * widened to 32-bit working values centred on zero, which the wavelet, lifting, blending and
 * averaging kernels take and return; scaleToOutput then adds the centre back, applies a curve and
 * narrows to 16 bits. The kernels are compiled once for each target, and the functions at the end
 * call the version that suits the running CPU. No kernel keeps state between calls.
 */
#include "codecs/jpegxs/row_kernels.h"

#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "codecs/jpegxs/row_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace k7z::jpegxs::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::ScalableTag<int32_t> kI32;
constexpr size_t kLanes = hn::MaxLanes(kI32);
using I32 = hn::Vec<decltype(kI32)>;

HWY_INLINE I32 load(const int32_t* values) { return hn::LoadU(kI32, values); }

// The sign extension comes before the shift, as the result may need more than 16 bits: 20000 with
// 4 fraction bits becomes 320000.
HWY_INLINE I32 loadWidened(const int16_t* coefficients, int fractionBits) {
  const hn::Rebind<int16_t, decltype(kI32)> narrow;
  return hn::ShiftLeftSame(hn::PromoteTo(kI32, hn::LoadU(narrow, coefficients)), fractionBits);
}

// The shift rounds down, also below zero: a low of 10 gives 10 - (9 >> 2) = 8 between highs of 3
// and 4, and 10 - (-5 >> 2) = 12 between -3 and -4.
HWY_INLINE I32 evenSample(I32 low, I32 highBefore, I32 highAfter) {
  return hn::Sub(low, hn::ShiftRight<2>(hn::Add(hn::Add(highBefore, highAfter), hn::Set(kI32, 2))));
}

HWY_INLINE I32 oddSample(I32 high, I32 evenBefore, I32 evenAfter) {
  return hn::Add(high, hn::ShiftRight<1>(hn::Add(evenBefore, evenAfter)));
}

void widenCoefficients(const int16_t* coefficients, int fractionBits, int32_t* out, size_t width) {
  for (size_t x = 0; x < width; x += kLanes) hn::StoreU(loadWidened(coefficients + x, fractionBits), kI32, out + x);
}

void mergeAlongRow(const int32_t* low, const int16_t* high, int fractionBits, int32_t* out, size_t width) {
  // Each pass writes two vectors. With 16 lanes and a width of 33, the second ends at out[63], 31
  // values beyond the row and within kRowSlack.
  for (size_t i = 0; 2 * i < width; i += kLanes) {
    const I32 detail = loadWidened(high + i, fractionBits);
    const I32 even = evenSample(load(low + i), loadWidened(high + i - 1, fractionBits), detail);
    const I32 nextEven = evenSample(load(low + i + 1), detail, loadWidened(high + i + 1, fractionBits));
    hn::StoreInterleaved2(even, oddSample(detail, even, nextEven), kI32, out + 2 * i);
  }
  // A last odd sample has the same even sample on both sides.
  if (width % 2 == 0) out[width - 1] = (high[width / 2 - 1] << fractionBits) + out[width - 2];
}

void restoreEvenRow(const int32_t* low, const int32_t* above, const int32_t* below, int32_t* out, size_t width) {
  for (size_t x = 0; x < width; x += kLanes)
    hn::StoreU(evenSample(load(low + x), load(above + x), load(below + x)), kI32, out + x);
}

void restoreOddRow(const int32_t* high, const int32_t* above, const int32_t* below, int32_t* out, size_t width) {
  for (size_t x = 0; x < width; x += kLanes)
    hn::StoreU(oddSample(load(high + x), load(above + x), load(below + x)), kI32, out + x);
}

void liftRow(const LiftingStep step, const int32_t* in, const std::array<const int32_t*, 4>& neighbours, int32_t* out,
             size_t width) {
  const auto [a, b, c, d] = neighbours;
  for (size_t x = 0; x < width; x += kLanes) {
    const I32 first = hn::ShiftLeftSame(hn::Add(load(a + x), load(b + x)), step.pairShifts[0]);
    const I32 second = hn::ShiftLeftSame(hn::Add(load(c + x), load(d + x)), step.pairShifts[1]);
    // Both pairs are summed before the one shift, so rounding happens once: sums of 5 and 6 with
    // pairShifts 1 and 0 and a shift of 3 give (10 + 6) >> 3 = 2.
    const I32 change = hn::ShiftRightSame(hn::Add(first, second), step.shift);
    hn::StoreU(step.subtract ? hn::Sub(load(in + x), change) : hn::Add(load(in + x), change), kI32, out + x);
  }
}

void blendRows(const int32_t* a, const int32_t* b, int eighths, int32_t* out, size_t width) {
  for (size_t x = 0; x < width; x += kLanes) {
    const I32 start = load(a + x);
    const I32 way = hn::Mul(hn::Sub(load(b + x), start), hn::Set(kI32, eighths));
    // Adding 4 rounds to the nearest: a = 10, b = 20 and 3 eighths give 10 + (34 >> 3) = 14. With
    // 0 or 8 eighths the result is exactly a or b.
    hn::StoreU(hn::Add(start, hn::ShiftRight<3>(hn::Add(way, hn::Set(kI32, 4)))), kI32, out + x);
  }
}

void averagePairs(const int32_t* in, int32_t* out, size_t width) {
  for (size_t x = 0; x < width; x += kLanes) {
    const I32 left = load(in + 2 * x);
    const I32 right = load(in + 2 * x + kLanes);
    const I32 sum = hn::Add(hn::ConcatEven(kI32, right, left), hn::ConcatOdd(kI32, right, left));
    hn::StoreU(hn::ShiftRight<1>(hn::Add(sum, hn::Set(kI32, 1))), kI32, out + x);
  }
}

// Working values are centred on zero.
template <typename D>
HWY_INLINE auto loadUncentred(D d, const OutputScaling& scaling, const int32_t* values) {
  return hn::Add(hn::LoadU(d, values), hn::Set(d, 1 << (scaling.workingBits - 1)));
}

template <typename D>
HWY_INLINE void storeClamped(hn::Vec<D> samples, D d, const OutputScaling& scaling, uint16_t* out) {
  const hn::Rebind<uint16_t, D> narrow;
  // Only the upper limit needs a Min, since the narrowing itself turns negative values into 0. It
  // would saturate at 65535, though, where a depth of 10 allows no more than 1023.
  hn::StoreU(hn::DemoteTo(narrow, hn::Min(samples, hn::Set(d, (1 << scaling.depth) - 1))), narrow, out);
}

void scaleLinear(const OutputScaling scaling, const int32_t* in, uint16_t* out, size_t width) {
  const int shift = scaling.workingBits - scaling.depth;
  for (size_t x = 0; x < width; x += kLanes) {
    // Half an output step, for rounding. Written as two shifts it is 0 when `shift` is 0, where a
    // shift by `shift - 1` would be undefined.
    const I32 rounded = hn::Add(loadUncentred(kI32, scaling, in + x), hn::Set(kI32, 1 << shift >> 1));
    storeClamped(hn::ShiftRightSame(rounded, shift), kI32, scaling, out + x);
  }
}

// The squares have up to 40 bits, so even and odd lanes are taken in turn.
void scaleQuadratic(const OutputScaling scaling, const int32_t* in, uint16_t* out, size_t width) {
  const hn::ScalableTag<uint32_t> u32;
  const hn::ScalableTag<uint64_t> u64;
  const int shift = 2 * scaling.workingBits - scaling.depth;
  const auto half = hn::Set(u64, uint64_t{1} << (shift - 1));
  const I32 top = hn::Set(kI32, (1 << scaling.workingBits) - 1);
  for (size_t x = 0; x < width; x += kLanes) {
    // The clamp must come before the square, which would turn a negative value into a bright one.
    const auto even = hn::BitCast(u32, hn::Clamp(loadUncentred(kI32, scaling, in + x), hn::Zero(kI32), top));
    // MulEven reads only the even lanes, so the odd ones are moved down into them.
    const auto odd = hn::BitCast(u32, hn::ShiftRight<32>(hn::BitCast(u64, even)));
    const auto evenSquares = hn::ShiftRightSame(hn::Add(hn::MulEven(even, even), half), shift);
    const auto oddSquares = hn::ShiftRightSame(hn::Add(hn::MulEven(odd, odd), half), shift);
    // Each rounded square fits the lower half of its 64-bit lane, so the odd ones can be moved up
    // and joined in. With 20 working bits and a depth of 12 the shift is 28, and the middle value
    // 2^19 becomes 2^38 >> 28 = 1024.
    const I32 squares = hn::BitCast(kI32, hn::Or(evenSquares, hn::ShiftLeft<32>(oddSquares)));
    storeClamped(hn::Add(squares, hn::Set(kI32, scaling.dcOffset)), kI32, scaling, out + x);
  }
}

// A parabola for the toe, a straight piece and a parabola above it. Every term is an integer below 2^53, so doubles are
// exact.
void scaleExtended(const OutputScaling scaling, const int32_t* in, uint16_t* out, size_t width) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> i32;
  const double slope = std::ldexp(1.0, scaling.workingBits - scaling.slopeShift);
  const double toeEnd = scaling.toeEnd, linearEnd = scaling.linearEnd;
  const double toeVertex = toeEnd + slope / 2;
  const auto upperVertex = hn::Set(d, linearEnd - slope / 2);
  // This constant makes the upper parabola meet the line in value and slope. With toeEnd 4,
  // linearEnd 20 and slope 8 it is 160: at 20 the line gives 20 * 8 + 16 = 176, and the parabola 4
  // * 4 + 160.
  const auto upperBase = hn::Set(d, toeEnd * toeEnd + linearEnd * slope - slope * slope / 4);
  const auto top = hn::Set(d, (1 << scaling.workingBits) - 1);
  const auto unit = hn::Set(d, std::ldexp(1.0, scaling.depth - 2 * scaling.workingBits));
  for (size_t x = 0; x < width; x += hn::Lanes(d)) {
    const auto v = hn::PromoteTo(d, loadUncentred(i32, scaling, in + x));
    // Without the limit, the square of a value far out of range could pass 2^53 and lose bits.
    const auto toToe = hn::Min(hn::Sub(hn::Set(d, toeVertex), v), top);
    const auto fromUpper = hn::Min(hn::Sub(v, upperVertex), top);
    auto w = hn::MulAdd(v, hn::Set(d, slope), hn::Set(d, toeEnd * toeEnd));
    w = hn::IfThenElse(hn::Lt(v, hn::Set(d, toeEnd)), hn::NegMulAdd(toToe, toToe, hn::Set(d, toeVertex * toeVertex)),
                       w);
    w = hn::IfThenElse(hn::Ge(v, hn::Set(d, linearEnd)), hn::MulAdd(fromUpper, fromUpper, upperBase), w);
    // DemoteTo cuts towards zero, so adding 0.5 rounds properly only once negative values are
    // clamped away.
    const auto rounded = hn::Clamp(hn::MulAdd(w, unit, hn::Set(d, 0.5)), hn::Zero(d), hn::Set(d, 65535.0));
    storeClamped(hn::DemoteTo(i32, rounded), i32, scaling, out + x);
  }
}

void scaleToOutput(const OutputScaling& scaling, const int32_t* in, uint16_t* out, size_t width) {
  switch (scaling.curve) {
    case OutputScaling::Curve::kLinear: return scaleLinear(scaling, in, out, width);
    case OutputScaling::Curve::kQuadratic: return scaleQuadratic(scaling, in, out, width);
    case OutputScaling::Curve::kExtended: return scaleExtended(scaling, in, out, width);
  }
}

}  // namespace
}  // namespace k7z::jpegxs::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z::jpegxs {

// Each table holds one kernel's versions by target. A new kernel needs an entry here as well as a
// wrapper below.
HWY_EXPORT(widenCoefficients);
HWY_EXPORT(mergeAlongRow);
HWY_EXPORT(restoreEvenRow);
HWY_EXPORT(restoreOddRow);
HWY_EXPORT(liftRow);
HWY_EXPORT(blendRows);
HWY_EXPORT(averagePairs);
HWY_EXPORT(scaleToOutput);

void widenCoefficients(const int16_t* coefficients, int fractionBits, int32_t* out, size_t width) {
  HWY_DYNAMIC_DISPATCH(widenCoefficients)(coefficients, fractionBits, out, width);
}

void mergeAlongRow(const int32_t* low, const int16_t* high, int fractionBits, int32_t* out, size_t width) {
  HWY_DYNAMIC_DISPATCH(mergeAlongRow)(low, high, fractionBits, out, width);
}

void restoreEvenRow(const int32_t* low, const int32_t* above, const int32_t* below, int32_t* out, size_t width) {
  HWY_DYNAMIC_DISPATCH(restoreEvenRow)(low, above, below, out, width);
}

void restoreOddRow(const int32_t* high, const int32_t* above, const int32_t* below, int32_t* out, size_t width) {
  HWY_DYNAMIC_DISPATCH(restoreOddRow)(high, above, below, out, width);
}

void liftRow(const LiftingStep& step, const int32_t* in, const std::array<const int32_t*, 4>& neighbours, int32_t* out,
             size_t width) {
  HWY_DYNAMIC_DISPATCH(liftRow)(step, in, neighbours, out, width);
}

void blendRows(const int32_t* a, const int32_t* b, int eighths, int32_t* out, size_t width) {
  HWY_DYNAMIC_DISPATCH(blendRows)(a, b, eighths, out, width);
}

void averagePairs(const int32_t* in, int32_t* out, size_t width) { HWY_DYNAMIC_DISPATCH(averagePairs)(in, out, width); }

void scaleToOutput(const OutputScaling& scaling, const int32_t* in, uint16_t* out, size_t width) {
  HWY_DYNAMIC_DISPATCH(scaleToOutput)(scaling, in, out, width);
}

}  // namespace k7z::jpegxs
#endif
