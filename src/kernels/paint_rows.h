// The paint of colour version 5, in integers whose divisions round towards zero. The stages are listed in the order in
// which they run, and rewrite the row in place. Their results are exact for every block that a grade record can give.
#pragma once

#include <k7z/grade.h>

#include <cstdint>

#include "color/math/matrix.h"
#include "kernels/rows.h"

namespace k7z {

// Red, green and blue in 0..65535; or, between the two conversions, the channels of HslChannel.
struct PaintRow : RowBuffer<int32_t> {
  RowSpan span;
};

// Hue is 0..65535 and saturation 0..65536. Lightness is 0..65535, unless the detail filter has taken it beyond.
enum HslChannel : size_t { kHue, kSaturation, kLightness };

// From linear camera RGB: takes off `black`, applies the matrix with each product rounded on its own (no fused
// multiply-add), adds a pedestal of 64 and rounds.
void toPaintCodes(const RgbRow& linear, float black, const Matrix3& matrix, PaintRow& out);

// Input bias, gain, flare and knee.
void applyGradeGains(PaintRow& row, const GradeParameterBlock& block);

void rgbToHsl(PaintRow& row);

// The multi-matrix, the three saturation controls and the ceiling on lightness.
void applyHueRanges(PaintRow& row, const GradeParameterBlock& block);

void hslToRgb(PaintRow& row);

// The white clip, then the black offsets. The results index the tone tables.
void applyWhiteClipAndBlack(const PaintRow& row, const GradeParameterBlock& block, RowBuffer<uint16_t>& out);

// The float form of finished codes: trunc(value) / 65535.
void truncateToUnit(RgbRow& values);

}  // namespace k7z
