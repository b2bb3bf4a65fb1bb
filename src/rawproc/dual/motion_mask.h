#pragma once

#include <optional>

#include "rawproc/planes/work_plane.h"

namespace k7z {

// Trails are joined up by a blur of this many times `softness`.
inline constexpr float kMotionSpread = 1.25f;

// Finds the trails of highlights that moved: pixels near the edge of a highlight (by `blendMap`, 0..1) that the long
// first exposure shows brighter than the short second one. The mask is 1 there and fades to 0 around them with a
// sigma of `softness`; there is none if nothing moved. Works on all cores. Throws std::bad_alloc.
std::optional<WorkPlane<float>> findMotionMask(const RgbPlanes& first, const RgbPlanes& second,
                                               Plane<const float> blendMap, float softness);

}  // namespace k7z
