// The colour denoise of colour versions 1 to 3.
#pragma once

#include <cstdint>

#include "rawproc/filters/gaussian.h"
#include "rawproc/planes/bayer_planes.h"

namespace k7z {

// Smooths the R and B planes in place, along rows and then along columns, with nine taps whose weights fall with the
// difference in `guide`: the 12-bit green, at twice the size of the planes. The outer 4 rows and columns stay as they
// are. Results are limited to `cap`. Runs on all cores; throws std::bad_alloc.
void denoiseColorPlanes(const BayerPlanes& planes, Plane<const uint16_t> guide, const RangeTable12& rangeWeights,
                        int32_t cap);

}  // namespace k7z
