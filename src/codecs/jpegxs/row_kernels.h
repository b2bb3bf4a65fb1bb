// The arithmetic between the coefficients and the output samples, one row at a time. Sums wrap, which only crafted
// streams can bring about. `width` is that of the output. The kernels work on whole vectors: they may read and write up
// to kRowSlack values beyond a row's end, and read one before its start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/jpegxs/header.h"

namespace k7z::jpegxs {

inline constexpr size_t kRowSlack = 48;

// out = coefficients << fractionBits.
void widenCoefficients(const int16_t* coefficients, int fractionBits, int32_t* out, size_t width);

// The inverse 5/3 wavelet along a row. The ends of `high` must be repeated once on either side; it is widened on the
// way.
void mergeAlongRow(const int32_t* low, const int16_t* high, int fractionBits, int32_t* out, size_t width);

// The inverse 5/3 wavelet across rows: an even row from its low-pass row and the high-pass rows around it, then an odd
// row from its high-pass row and the even rows around it.
void restoreEvenRow(const int32_t* low, const int32_t* above, const int32_t* below, int32_t* out, size_t width);
void restoreOddRow(const int32_t* high, const int32_t* above, const int32_t* below, int32_t* out, size_t width);

// One step of the inverse Star-Tetrix transform: the weighted sum of two pairs of neighbours, shifted right, is added
// to or subtracted from each value.
struct LiftingStep {
  std::array<int, 2> pairShifts{};  // Left.
  int shift = 0;
  bool subtract = false;
};
void liftRow(const LiftingStep& step, const int32_t* in, const std::array<const int32_t*, 4>& neighbours, int32_t* out,
             size_t width);

// out = ((8 - eighths) a + eighths b) / 8, rounded.
void blendRows(const int32_t* a, const int32_t* b, int eighths, int32_t* out, size_t width);

// out[x] = the rounded mean of in[2x] and in[2x + 1].
void averagePairs(const int32_t* in, int32_t* out, size_t width);

void scaleToOutput(const OutputScaling& scaling, const int32_t* in, uint16_t* out, size_t width);

}  // namespace k7z::jpegxs
