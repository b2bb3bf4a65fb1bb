#pragma once

#include <optional>

#include "rawproc/planes/work_plane.h"

namespace k7z {

// Finds the trails of highlights that moved: pixels near the edge of a highlight (by `blendMap`, 0..1) that the long
// first exposure shows brighter than the short second one. The mask is 1 there and fades to 0 around them; there is
// none if nothing moved. Works on all cores. Throws std::bad_alloc.
std::optional<WorkPlane<float>> findMotionMask(const RgbPlanes& first, const RgbPlanes& second,
                                               Plane<const float> blendMap);

}  // namespace k7z
