#pragma once

#include <array>
#include <cstdint>

#include "image/frame_decode_options.h"
#include "rawproc/planes/bayer_planes.h"

namespace k7z {

// The mean of the two middle values, rounded down.
uint16_t median8(std::array<uint16_t, 8> samples);

// Replaces the samples that the options list by the median of eight neighbours, in the order of the list; entries
// outside the planes are skipped. The planes hold plain samples, and have a filled border of at least 1.
void fixListedPixels(const BayerPlanes& planes, const FrameDecodeOptions& options);

}  // namespace k7z
