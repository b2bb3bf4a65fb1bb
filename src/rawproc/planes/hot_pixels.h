#pragma once

#include <cstdint>

#include "rawproc/planes/bayer_planes.h"

namespace k7z {

// Replaces each sample that is the largest of its 3x3 neighbourhood by the mean of its neighbours, if it lies more
// than `strength` times as far from that mean as any of them. Goes in raster order and in place, so a sample sees the
// replacements before it. The outermost rows and columns stay: pass the planes with their borders.
void suppressHotPixels(const BayerPlanes& planes, int32_t strength);

}  // namespace k7z
