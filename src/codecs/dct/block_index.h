// The seek index that precedes a DCT stream handed to a GPU back-end, which decodes all segments at once and so must be
// told where each begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace k7z {

// Writes the index of the DCT stream in `data` and answers its size: 2 bytes, and 44 for each plane of each block.
// Plane 1, which reduced decodes do not use, is left out if skipPlane1 is set. Answers 0, with nothing written, if the
// stream is malformed, `out` is too small or the index would have more than 65535 entries.
//
// All fields are little-endian. The entry count (u16) comes first, then for each entry:
//   u32 offset of the segment in `data`, u16 its length in bits, u16 1 for matrix B or 0 for A, 8 x u16 scales,
//   4 x i32 x, y, width and height of the block, u32 plane number.
size_t buildKind3BlockIndex(std::span<uint8_t> out, std::span<const uint8_t> data, bool skipPlane1);

}  // namespace k7z
