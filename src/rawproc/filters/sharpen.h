// The unsharp mask on the full-size green of colour versions 1 to 3. Both steps run on all cores.
#pragma once

#include <cstdint>

#include "rawproc/filters/gaussian.h"
#include "rawproc/planes/plane_store.h"

namespace k7z {

// The outermost rows and columns are copied, not blurred. The planes have one size and need no border.
void blurFullGreen(Plane<const uint16_t> green, const SquareKernel<5>& kernel, const SamplePlane& blurred);

// Adds `amount` times its difference from the blur to each sample where that difference exceeds 255 * threshold.
void sharpenFullGreen(const SamplePlane& green, Plane<const uint16_t> blurred, int32_t amount, float threshold);

}  // namespace k7z
