// The first half of the colour-version-4 pipeline: from linear camera RGB to Qlog10 codes of the working space. Linear
// values are on a scale of 0..65535, codes on one of 0..1. Each stage rewrites the row in place.
#pragma once

#include "color/math/matrix.h"
#include "kernels/rows.h"

namespace k7z {

// Applies the matrix and takes away the pedestal that its offsets leave.
void applyCameraMatrix(RgbRow& row, const AffineMatrix& matrix);

// Bends each channel that falls below 5% of the pixel's largest onto a curve that ends at 0, so that colours outside
// the gamut do not turn negative.
void applyRatioSoftFloor(RgbRow& row);

// Does the job of applyRatioSoftFloor for JPEG XS clips, and keeps the hue: both lesser channels move together. The
// curve starts at 50% where blue is the largest.
void compressColorRatios(RgbRow& row);

// Multiplies by the exposure scale and encodes.
void encodeQlog10(RgbRow& row, float scale);

}  // namespace k7z
