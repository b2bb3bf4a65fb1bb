/*
 * Grades a row of pixels in integer codes: linear colours become codes, pass through gain and
 * knee, go to hue, saturation and lightness for the selective controls, return to RGB, and end
 * with white clip and black offset. Rows are stored as 32-bit integers; stages whose products need
 * more room compute in doubles and truncate where integer division would. The stages share the
 * row, whose channels change meaning between the two conversions, so their order matters. Each
 * stage is compiled for every SIMD target and chosen at run time.
 */
#include "kernels/paint_rows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/paint_rows.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Products that pass 32 bits are held in doubles. They stay below 2^53, where doubles are exact and a truncated
// quotient is the integer one, and unlike 64-bit integers every target multiplies and divides them in vectors.
using WideTag = hn::ScalableTag<double>;
using NarrowTag = hn::Rebind<int32_t, WideTag>;
using Wides = hn::Vec<WideTag>;
constexpr size_t kWideLanes = hn::MaxLanes(WideTag());

HWY_INLINE Wides wide(double value) { return hn::Set(WideTag(), value); }
HWY_INLINE Wides loadWides(const int32_t* from) { return hn::PromoteTo(WideTag(), hn::LoadU(NarrowTag(), from)); }

// Truncates.
HWY_INLINE void storeWides(Wides values, int32_t* to) {
  hn::StoreU(hn::DemoteTo(NarrowTag(), values), NarrowTag(), to);
}
// The clamp comes before the truncation, so that 65535.7 becomes 65535 and nothing outside the
// range of codes is stored.
HWY_INLINE void storeCodes(Wides values, int32_t* to) { storeWides(hn::Clamp(values, wide(0), wide(65535)), to); }

// The reciprocal of a power of two is exact, so the product has no rounding error that could push
// the truncation to a neighbouring integer. Other divisors would not have this property.
HWY_INLINE Wides dividedBy(Wides values, double powerOfTwo) { return hn::Trunc(values * wide(1 / powerOfTwo)); }

// The paint's way to round: (value / (divisor / 2) + 1) / 2.
HWY_INLINE Wides roundedBy(Wides values, double powerOfTwo) {
  // For 7 / 4 the inner quotient is 3, and 3 * 0.5 + 0.5 gives 2. Negative values do not mirror
  // this: -7 / 4 has the inner quotient -3 and ends at -1. A plain rounding function would
  // therefore change results.
  return hn::Trunc(hn::MulAdd(dividedBy(values, powerOfTwo / 2), wide(0.5), wide(0.5)));
}

// The same by 1024, for values that are not negative.
HWY_INLINE Ints roundedBy1024(Ints values) { return hn::ShiftRight<10>(values + splatInt(512)); }

// Whole vectors of 32-bit lanes are rewritten, so that no later stage meets stale ones.
size_t wideCount(const PaintRow& row) { return hwy::RoundUpTo(row.span.count, kLanes); }

void toPaintCodes(const RgbRow& linear, float black, const Matrix3& matrix, PaintRow& out) {
  constexpr float kPedestal = 64;
  const Matrix3 m = matrix;  // A copy, which the stores cannot alias.
  const size_t count = linear.span.count;
  out.span = linear.span;
  for (size_t x = 0; x < count; x += kLanes) {
    // Black comes off before the matrix, so a pixel that equals it in all channels ends at the
    // pedestal, whatever the matrix.
    const Floats r = loadFloats(linear[0] + x) - splat(black), g = loadFloats(linear[1] + x) - splat(black),
                 b = loadFloats(linear[2] + x) - splat(black);
    // Unfused: each product is rounded before the sum, and the pedestal is added to the finished sum.
    for (size_t c = 0; c < 3; ++c) {
      const Floats sum = splat(m[c][0]) * r + splat(m[c][1]) * g + splat(m[c][2]) * b;
      storeInts(roundToSample(sum + splat(kPedestal)), out[c] + x);
    }
  }
}

void applyGradeGains(PaintRow& row, const GradeParameterBlock& block) {
  const size_t count = wideCount(row);
  for (size_t c = 0; c < 3; ++c) {
    const double gain = block.gain[c] / 4096.0;
    // Folds (code + inputBias) * gain + flareBias into one multiplication and one addition. The
    // 0.5 turns the later truncation into rounding for positive results. A gain of 8192 stands for
    // 2: with biases 10 and 5, code 100 gives 200 + 25.5, stored as 225.
    const Wides factor = wide(gain), offset = wide(block.inputBias[c] * gain + block.flareBias[c] + 0.5);
    const Wides point = wide(block.kneePoint[c]), slope = wide(block.kneeSlope[c]);
    const bool knee = block.kneeEnabled[c] != 0;
    for (size_t x = 0; x < count; x += kWideLanes) {
      Wides v = hn::MulAdd(loadWides(row[c] + x), factor, offset);
      if (knee) {
        // The knee is defined on whole codes, so the fraction has to go before the comparison and
        // the product.
        v = hn::Trunc(v);
        // A slope of 32768 leaves the code as it is. With point 50000 and slope 16384, 60000
        // becomes 50000 + 5000.
        v = hn::IfThenElse(v >= point, point + roundedBy((v - point) * slope, 32768), v);
      }
      storeCodes(v, row[c] + x);
    }
  }
}

void rgbToHsl(PaintRow& row) {
  const size_t count = wideCount(row);
  for (size_t x = 0; x < count; x += kWideLanes) {
    const Wides r = loadWides(row[0] + x), g = loadWides(row[1] + x), b = loadWides(row[2] + x);
    const Wides most = maxOf(r, g, b), least = minOf(r, g, b), sum = most + least, delta = most - least;
    const auto red = r == most, green = g == most;
    // Red wins a tie for the largest channel, then green. The base below tests in the same order,
    // and the two must agree.
    const Wides lead = hn::IfThenElse(red, g - b, hn::IfThenElse(green, b - r, r - g));
    // The thirds of the hue circle start at 0, 21845 and 43691. Reds that lean to blue have a
    // negative lead and count down from 65535 instead: 100, 0, 50 gives 65535 - 5461 = 60074.
    const Wides base =
        hn::IfThenElse(red, hn::IfThenElseZero(g < b, wide(65535)), hn::IfThenElse(green, wide(21845), wide(43691)));
    // A grey has 0 above both divisions, and so only needs a divisor that is not.
    storeWides(base + hn::Trunc(lead * wide(21845.0 / 2) / hn::Max(delta, wide(1))), row[kHue] + x);
    // Divides the spread by the largest one possible at this lightness, so the result cannot pass
    // 65536. For 30000, 10000, 10000 it is 20000 * 65536 / 40000 = 32768. Only black makes the
    // divisor 0 before the limit.
    storeWides(delta * wide(65536) / hn::Max(hn::Min(sum, wide(131072) - sum), wide(1)), row[kSaturation] + x);
    storeWides(hn::MulAdd(sum, wide(0.5), wide(0.5)), row[kLightness] + x);
  }
}

// Shifts the hues, and gives each pixel's offset to its saturation gain.
void applyMultiMatrix(int32_t* hues, size_t count, const GradeParameterBlock& block, int32_t* offsets) {
  // Collects the enabled ranges at the front, in their old order, so that the loop over pixels
  // need not test the switch.
  decltype(block.hueRanges) ranges;
  size_t rangeCount = 0;
  for (const HueRange& range : block.hueRanges)
    if (range.enabled) ranges[rangeCount++] = range;

  for (size_t x = 0; x < count; x += kLanes) {
    const Ints hue = loadInts(hues + x);
    Ints shift = hn::Zero(kInts), offset = hn::Zero(kInts);
    // Where ranges overlap, the last one replaces both values of the earlier ones; they do not add
    // up. Every range is tested against the hue before any shift.
    for (size_t i = 0; i < rangeCount; ++i) {
      const auto inside = liesWithin(hue, ranges[i].low, ranges[i].high);
      shift = hn::IfThenElse(inside, splatInt(ranges[i].hueShift), shift);
      offset = hn::IfThenElse(inside, splatInt(ranges[i].saturationOffset), offset);
    }
    // The mask closes the hue circle in both directions: 65000 + 1000 becomes 464, and 100 - 200
    // becomes 65436.
    storeInts((hue + shift) & splatInt(65535), hues + x);
    storeInts(offset, offsets + x);
  }
}

void applyHueRanges(PaintRow& row, const GradeParameterBlock& block) {
  const size_t count = row.span.count;
  alignas(64) int32_t offsets[PaintRow::kCapacity];
  // Has to run before the loop below, which reads the offsets. They are chosen by the hue as it
  // was before the shift.
  applyMultiMatrix(row[kHue], count, block, offsets);

  // A control that is off gets a threshold that no lightness crosses.
  const Ints ceiling = splatInt(block.whiteClipEnabled ? block.lightnessCeiling : 65535);
  const Ints lowKeyEnd = splatInt(block.lowKeyEnabled ? block.lowKeyThreshold : -1);
  const Ints kneeStart = splatInt(block.kneeSatEnabled ? block.kneeSatThreshold : 65536);
  const Ints lowKeyGain = splatInt(block.lowKeyGain), kneeGain = splatInt(block.kneeSatGain);
  const Ints overallGain = splatInt(block.saturationGain);
  for (size_t x = 0; x < count; x += kLanes) {
    const Ints lightness = loadInts(row[kLightness] + x);
    // A gain of 1024 stands for 1.
    const Ints upperGain = hn::IfThenElse(lightness < kneeStart, splatInt(1024), kneeGain);
    // The ceiling takes precedence over the low key, and the low key over the knee. Above the
    // ceiling the zone gain is 0, but a hue's offset is still added to it.
    const Ints zoneGain =
        hn::IfThenZeroElse(lightness > ceiling, hn::IfThenElse(lightness > lowKeyEnd, upperGain, lowKeyGain));
    // The limit at 0 keeps a large negative offset from inverting the colour, and gives
    // roundedBy1024 the sign it needs. Offset 256, zone gain 1024 and overall gain 512 make 640,
    // which takes a saturation of 32768 to 20480.
    const Ints gain = roundedBy1024(hn::Max(loadInts(offsets + x) + zoneGain, hn::Zero(kInts)) * overallGain);
    storeInts(hn::Min(roundedBy1024(loadInts(row[kSaturation] + x) * gain), splatInt(65536)), row[kSaturation] + x);
    storeInts(hn::Min(lightness, ceiling), row[kLightness] + x);
  }
}

void hslToRgb(PaintRow& row) {
  const size_t count = wideCount(row);
  for (size_t x = 0; x < count; x += kWideLanes) {
    const Wides saturation = loadWides(row[kSaturation] + x);
    const Wides lightness = hn::Max(loadWides(row[kLightness] + x), wide(0));
    // The distance to the nearer end of the scale, and so how far full saturation can spread the
    // channels.
    const Wides reach = hn::Min(lightness, wide(65536) - lightness);
    // Computes lightness + reach * saturation / 65536 with a single rounding. Lightness 20000 and
    // saturation 32768 give 30000, and the line below then gives 10000.
    const Wides most = roundedBy(hn::MulAdd(reach, saturation, lightness * wide(65536)), 65536);
    const Wides least = lightness + lightness - most;

    // Splits the hue circle into six sectors. The largest hue, 65535, gives 393210 / 65536 and so
    // still falls in sector 5.
    const Wides sixths = loadWides(row[kHue] + x) * wide(6), sector = dividedBy(sixths, 65536);
    // The remainder within the sector, out of 65536, sets how far the middle channel has moved
    // between least and most.
    const Wides step = roundedBy((most - least) * hn::NegMulAdd(sector, wide(65536), sixths), 65536);
    const Wides rise = least + step, fall = most - step;
    // Takes one candidate for each sector. In every sector one channel holds most, one least, and
    // the third rises or falls, so neighbouring sectors meet without a jump.
    const auto choose = [&](Wides s0, Wides s1, Wides s2, Wides s3, Wides s4, Wides s5) HWY_ATTR {
      const Wides early = hn::IfThenElse(sector < wide(1), s0, hn::IfThenElse(sector < wide(2), s1, s2));
      const Wides late = hn::IfThenElse(sector < wide(4), s3, hn::IfThenElse(sector < wide(5), s4, s5));
      return hn::IfThenElse(sector < wide(3), early, late);
    };
    storeCodes(choose(most, fall, least, least, rise, most), row[0] + x);
    storeCodes(choose(rise, most, most, fall, least, least), row[1] + x);
    storeCodes(choose(least, least, rise, most, most, fall), row[2] + x);
  }
}

void applyWhiteClipAndBlack(const PaintRow& row, const GradeParameterBlock& block, RowBuffer<uint16_t>& out) {
  const size_t count = row.span.count;
  for (size_t c = 0; c < 3; ++c) {
    const Ints top = splatInt(block.whiteClipEnabled ? static_cast<int32_t>(block.whiteClipLevel[c]) : 65535);
    const Ints black = splatInt(block.blackBias[c]);
    // The offset follows the clip, so it also moves clipped pixels: a clip level of 60000 with an
    // offset of 200 gives 60200.
    for (size_t x = 0; x < count; x += kLanes) storeSamples(hn::Min(loadInts(row[c] + x), top) + black, out[c] + x);
  }
}

void truncateToUnit(RgbRow& values) {
  transformPixels(values, [](Floats& r, Floats& g, Floats& b) HWY_ATTR {
    for (Floats* v : {&r, &g, &b}) *v = hn::Trunc(clampTo(*v, 65535.0f)) / splat(65535.0f);
  });
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(toPaintCodes);
HWY_EXPORT(applyGradeGains);
HWY_EXPORT(rgbToHsl);
HWY_EXPORT(applyHueRanges);
HWY_EXPORT(hslToRgb);
HWY_EXPORT(applyWhiteClipAndBlack);
HWY_EXPORT(truncateToUnit);

void toPaintCodes(const RgbRow& linear, float black, const Matrix3& matrix, PaintRow& out) {
  HWY_DYNAMIC_DISPATCH(toPaintCodes)(linear, black, matrix, out);
}
void applyGradeGains(PaintRow& row, const GradeParameterBlock& block) {
  HWY_DYNAMIC_DISPATCH(applyGradeGains)(row, block);
}
void rgbToHsl(PaintRow& row) { HWY_DYNAMIC_DISPATCH(rgbToHsl)(row); }
void applyHueRanges(PaintRow& row, const GradeParameterBlock& block) {
  HWY_DYNAMIC_DISPATCH(applyHueRanges)(row, block);
}
void hslToRgb(PaintRow& row) { HWY_DYNAMIC_DISPATCH(hslToRgb)(row); }
void applyWhiteClipAndBlack(const PaintRow& row, const GradeParameterBlock& block, RowBuffer<uint16_t>& out) {
  HWY_DYNAMIC_DISPATCH(applyWhiteClipAndBlack)(row, block, out);
}
void truncateToUnit(RgbRow& values) { HWY_DYNAMIC_DISPATCH(truncateToUnit)(values); }

}  // namespace k7z
#endif
