// White balance on the Bayer planes. It is applied as tiles read them; the planes themselves never change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "color/math/matrix.h"
#include "image/output_job.h"
#include "rawproc/planes/bayer_planes.h"

namespace k7z {

struct BlackAndGain {
  SampleEncoding encoding = SampleEncoding::kLinear;
  float black = 0;  // On the 16-bit scale.
  Vec3 gains = Vec3::all(1);
};

// Undoes the square law and scales about the black level. The results are whole numbers in 0..65535. Reads and writes
// whole vectors.
void applyBlackAndGain(const BlackAndGain& levels, SiteColor color, const uint16_t* samples, size_t count, float* out);

}  // namespace k7z
