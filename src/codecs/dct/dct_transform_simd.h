#pragma once

#include "codecs/dct/dct_coefficients.h"

namespace k7z::dct {

// Dequantises and transforms all eight sub-blocks, one in each lane, as the portable kernel does with reductions
// (reduction, reduction). Answers false, for that kernel to take over, if a coefficient is larger than pictures give.
bool transformSegment(int reduction, const SegmentValues& coefficients, const QuantisationMatrix& matrix,
                      const DctSegment& segment, SegmentValues& samples);

}  // namespace k7z::dct
