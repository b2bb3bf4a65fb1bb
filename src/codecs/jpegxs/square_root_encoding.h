// Linear JPEG XS samples in the form that the sinks take: the root of the light, less one half.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7z::jpegxs {

// out = sqrt(max(E, 0)) - 0.5 with E = sample / 2^depth + (64 - blackLevel) / 65536, which moves the clip's 16-bit
// black level to 64. With the usual camera setting, 14 bits and a black level of 4033, samples from 16384 up give 0.5.
// Reads and writes up to 15 values beyond `count`.
void encodeSquareRoot(const uint16_t* samples, int depth, uint32_t blackLevel, float* out, size_t count);

}  // namespace k7z::jpegxs
