// Channel gains that make several clips of one scene agree.
#pragma once

#include <k7z/color_tools.h>

#include <span>

namespace k7z {

class LoadedClip;

// `reference` is an index into `picks`, or -1 for their mean. A failure changes no clip.
ApiStatus matchClipColors(std::span<const ColorMatchPick> picks, int32_t reference);

// Does nothing to a clip without gains.
void switchColorMatch(LoadedClip& clip, bool on);

// Each changes nothing when it answers false.
bool exportColorMatch(LoadedClip& clip, ColorMatchRecord& record);
bool importColorMatch(LoadedClip& clip, const ColorMatchRecord& record);

}  // namespace k7z
