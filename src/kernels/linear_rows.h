// The front end that the kernels of colour versions 4 and 5 share: from 16-bit samples to linear camera RGB on a scale
// of 0..65535.
#pragma once

#include "color/math/matrix.h"
#include "image/output_job.h"
#include "kernels/rows.h"

namespace k7z {

// What the numbers of a SampleRow stand for.
struct SampleForm {
  SampleEncoding encoding = SampleEncoding::kLinear;
  bool colorDifferences = false;  // Channels 0 and 2 hold 32768 + (colour - green) / 2.
};

// Rebuilds red and blue if need be, and undoes the square law. `out` takes the span of `samples`.
void linearizeRow(const SampleRow& samples, SampleForm form, RgbRow& out);

// Pulls the channels that pass 65535 times their clip level to one level and lifts the others with them, so that a
// clipped highlight turns white instead of changing hue. Other pixels stay as they are.
void balanceClippedChannels(RgbRow& row, const Vec3& clipLevels);

}  // namespace k7z
