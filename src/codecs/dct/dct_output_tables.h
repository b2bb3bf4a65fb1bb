// The last step of the DCT codec: from a transformed sample, nominally -2048 .. 2047, to the sinks' -0.5 .. 0.5.
#pragma once

#include <array>

namespace k7z::dct {

// Indexed by a sample's low 16 bits.
using OutputTable = std::array<float, 65536>;

// The sample over 4096, for frames whose planes hold differences.
const OutputTable& dctLinearOutputTable();

// For frames of plain samples: nearly the same line, but held to the range and bent into the square law of the other
// codecs. Every entry is a multiple of 1 / 65536.
const OutputTable& dctCurveOutputTable();

}  // namespace k7z::dct
