// Entropy decoding of wavelet segments: three code tables, then blocks in which runs of zeros and of values alternate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/wavelet/wavelet_tile.h"

namespace k7z::wavelet {

// Decodes one plane's segment of a chunk. Band b's dequantised block goes to blocks + b x bandStride; a band that has
// run out of blocks writes nothing. False if a code table is malformed or the codes run past the segment's end.
[[nodiscard]] bool decodeSegment(std::span<const uint8_t> data, const WaveletLevel& level, size_t chunk, size_t plane,
                                 int32_t* blocks, size_t bandStride);

}  // namespace k7z::wavelet
