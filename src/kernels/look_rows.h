// The second half of the colour-version-4 pipeline: the look, from Qlog10 codes to output values, both on a scale of
// 0..1. Each stage rewrites the row in place.
#pragma once

#include <array>

#include "color/lut/lut3d.h"
#include "kernels/rows.h"

namespace k7z {

// Takes up planes that hold Qlog10 codes already: out = code / 65535, with the span of `codes`.
void normalizeCodes(const SampleRow& codes, RgbRow& out);

// The slope, offset and power of each channel.
struct Cdl {
  std::array<float, 3> gain;
  std::array<float, 3> lift;
  std::array<float, 3> gamma;
};

// (value * gain + lift)^gamma; what is not positive skips the power.
void applyCdl(RgbRow& row, const Cdl& cdl);

// Applies the matrix and limits the result to 0..1.
void applySaturationMatrix(RgbRow& row, const Matrix3& matrix);

// Lut3D::lookup for a row. The edge is at most kMaxLutEdge.
void lookupLut3D(RgbRow& row, const Lut3D& lut);

}  // namespace k7z
