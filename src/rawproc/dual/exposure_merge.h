// The two blends that a host can ask for by name. Both take whole decodes of the two exposures, work on all cores, and
// answer false unless every pixel was written.
#pragma once

#include "color/tables/half_float_lut_set.h"
#include "kernels/pixel_writer.h"
#include "rawproc/image_size.h"

namespace k7z {

// Interleaved red, green and blue, top row first, with no gaps. Each image is followed by 3 * kRowSlack readable
// samples.
struct ExposurePair {
  const uint16_t* first = nullptr;
  const uint16_t* second = nullptr;
  ImageSize size;
};

// The Velmotion blend, of linear half floats. Half-float output stays linear; every other gets the tables' look.
// Throws std::bad_alloc.
[[nodiscard]] bool mergeExposurePair(const ExposurePair& pair, const HalfFloatLutSet& tables, const PixelWriter& out);

// The simple blend: a mean, from the first alone at a bias of 1 to the second alone at -1. The samples are half floats
// for half-float output, and 16-bit codes for every other.
[[nodiscard]] bool mergeExposurePairSimd(const ExposurePair& pair, float bias, const PixelWriter& out);

}  // namespace k7z
