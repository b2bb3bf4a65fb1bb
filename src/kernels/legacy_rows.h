// The pipeline of colour versions 1 to 3: linear camera RGB on a scale of 0..65535, a matrix, and one table for each
// channel. It never fuses a multiply with an add, so that the same entry is looked up on every processor.
#pragma once

#include <cstdint>

#include "color/math/matrix.h"
#include "kernels/rows.h"

namespace k7z {

// How the samples of a version-1 or version-2 image hold their 12 bits.
enum class TwelveBitForm {
  kPlain,            // Red, green and blue in 0..4095.
  kDifferences,      // Channels 0 and 2 hold 2048 + (colour - green) / 2.
  kWideDifferences,  // All three scaled by 16, as the reconstructions deliver them.
};

// linearizeRow for 12-bit samples, which always follow the square law.
void linearizeTwelveBitRow(const SampleRow& samples, TwelveBitForm form, RgbRow& out);

// Moves each channel the fraction `weight` of the way down to its clip level, if it lies above it.
void desaturateHighlights(RgbRow& row, const Vec3& clipLevels, float weight);

// Applies the matrix, rounds to 16-bit codes and drops their low `droppedBits`.
void toTableIndices(const RgbRow& row, const AffineMatrix& matrix, int droppedBits, RowBuffer<uint16_t>& indices);

}  // namespace k7z
