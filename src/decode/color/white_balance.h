#pragma once

#include "decode/clip/loaded_clip.h"
#include "decode/color/picked_point.h"

namespace k7z {

// Sets the record's kelvin and tint to those that make the point neutral.
ApiStatus whiteBalanceAtPoint(LoadedClip& clip, const PickedPoint& point, ClipProcessingRecord& record);

}  // namespace k7z
