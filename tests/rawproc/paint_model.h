// The paint of colour version 5, a pixel at a time in 64-bit integers.
#pragma once

#include <k7z/grade.h>

#include "grid.h"

namespace k7z::test {

// From the codes that leave the matrix to those that index the tone tables.
RgbGrids paintModel(const RgbGrids& codes, const GradeParameterBlock& block);

}  // namespace k7z::test
