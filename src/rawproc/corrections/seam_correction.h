// The sensor is read out in two halves, whose levels may differ a little from row to row. This measures the step at
// the middle column and fades a gain into the 64 columns on each side, so that the halves meet.
#pragma once

#include "rawproc/planes/bayer_planes.h"

namespace k7z {

// In place, on plain samples and on all cores. The first and last row stay, so pass the planes with their filled
// borders. Planes under 128 columns stay whole. Throws std::bad_alloc.
void correctMaskLine(const BayerPlanes& planes);

}  // namespace k7z
