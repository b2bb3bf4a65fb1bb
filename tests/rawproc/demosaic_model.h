// The reconstructions of colour version 4, a site at a time, over whole planes and in double precision.
#pragma once

#include "grid.h"

namespace k7z::test {

// The result also covers 2 pixels around the picture.
RgbGrids modelDemosaic(const Grid& mosaic);

RgbGrids modelHalfSize(const Grid& mosaic);

// Damps all but the `untouched` pixels along each edge.
RgbGrids modelDarkDamping(const RgbGrids& image, double darkFloor, int untouched);

}  // namespace k7z::test
