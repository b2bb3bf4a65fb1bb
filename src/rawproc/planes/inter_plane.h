// The camera may code planes as differences from their green neighbours: mid + (value - mean of the neighbours) / 2.
// OutputJob::interPlaneMode says which. All of these work in place and on all cores.
#pragma once

#include <cstdint>

#include "rawproc/planes/bayer_planes.h"

namespace k7z {

// Planes hold 12-bit samples at colour versions 1 and 2. The value is the largest sample.
enum class SampleDepth : int32_t { k12Bit = 4095, k16Bit = 65535 };

// Mode 2 to mode 1: restores G2. The rules at the edges are the camera's, and so part of the format.
void inverseGreenDifference(const BayerPlanes& planes, SampleDepth depth = SampleDepth::k16Bit);

// Mode 1 to mode 0: restores R and B. The rules at the edges are the camera's too.
void inverseColorDifference(const BayerPlanes& planes, SampleDepth depth = SampleDepth::k16Bit);

// Any mode to mode 0.
void restorePlainSamples(const BayerPlanes& planes, int32_t interPlaneMode);

// Mode 0 to mode 1. At the edges it takes the mean of the neighbours that exist, which the inverse does not undo.
void forwardInterPlane(const BayerPlanes& planes, SampleDepth depth);

// Between modes 1 and 0 for all but the outermost rows and columns, which stay as they are.
void inverseInnerColorDifference(const BayerPlanes& planes, SampleDepth depth);
void forwardInnerInterPlane(const BayerPlanes& planes, SampleDepth depth);

}  // namespace k7z
