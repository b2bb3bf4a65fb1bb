// Repairs for faults of the sensor's read-out: columns in the wrong order, a displaced band, outliers, swapped planes.
#pragma once

#include "image/frame_decode_options.h"
#include "rawproc/planes/inter_plane.h"

namespace k7z {

// The bits of a plane's word in FrameCorrection::control.
enum FrameCorrectionBit : uint32_t {
  kSwapColumnPairs = 1,  // Columns 1 and 2, 3 and 4 ..., adding the plane's two offsets.
  kFixVerticalOutliers = 2,
  kShiftBand = 4,
  kFixBandOutliers = 8,
  kSwapLeftwards = 16,  // The pairs are 1 and 0, 3 and 2 ... instead.
};

// In place and on all cores. Columns count from the first of the planes, which are passed with their borders. With all
// control words 0 nothing happens, whatever the plane map. With differencesHeld, red and blue come and go as
// differences, but are repaired as plain samples. Throws std::bad_alloc.
void correctFrame(const BayerPlanes& planes, const FrameCorrection& correction, bool differencesHeld,
                  SampleDepth depth = SampleDepth::k16Bit);

}  // namespace k7z
