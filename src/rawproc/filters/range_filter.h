// Separable Gaussian smoothing that stops at edges: a tap's weight falls linearly with its difference from the centre,
// to 0 at a threshold. Each filter runs along the rows, truncates, and runs down the columns, mirroring at the edges.
// Flat areas stay exactly as they are. They work on all cores; the planes have one size, and `out` is none of the
// others.
#pragma once

#include "rawproc/planes/plane_store.h"

namespace k7z {

struct RangeFilter {
  float sigma = 0;           // At most 7. The kernel reaches trunc(sigma + 1) samples each way.
  float rangeThreshold = 0;  // In codes.
  float dataThreshold = 0;   // Of filterDualRange only.
};

// Judges the taps by their own samples.
void filterSelfRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& out);

// Judges them by the guide, and moves a sample only as far as the guide is even around it.
void filterGuidedRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& guide,
                       const SamplePlane& out);

// For colour differences. Takes one mean judged by the colour that difference and green rebuild (rangeThreshold), and
// one judged by the differences (dataThreshold). Rows keep the one nearer the plain Gaussian mean, columns the smaller.
void filterDualRange(const RangeFilter& filter, const SamplePlane& in, const SamplePlane& green,
                     const SamplePlane& out);

}  // namespace k7z
