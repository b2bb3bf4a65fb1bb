// The noise filter behind the `deb` setting. It first pulls the two greens of a quad together where the picture is
// smooth, then takes the noise out of red and blue. In place and on all cores; the outermost rows and columns are
// filtered in part or not at all, so pass the planes with their filled borders. Both throw std::bad_alloc.
#pragma once

#include "rawproc/planes/bayer_planes.h"

namespace k7z {

// Colour versions 1 to 3, where red and blue are differences: smooths them under the guidance of their greens.
void filterPlanesTwoStage(const BayerPlanes& planes);

// Colour versions 4 and 5, on plain samples: rebuilds red and blue from green and their smoothed ratio to it.
void filterPlanesThreeStage(const BayerPlanes& planes);

}  // namespace k7z
