// The fixed look of every display output. It takes and gives linear ZAVWideGamutRGB and leaves greys alone.
#pragma once

#include "color/math/matrix.h"

namespace k7z {

// Deepens saturated colours, widens cyans, greens and yellows, then applies lookHue.
Vec3 lookGamutHue(const Vec3& rgb);

// Adjusts the red of the hues around skin and red. Green and blue never change.
Vec3 lookHue(const Vec3& rgb);

}  // namespace k7z
