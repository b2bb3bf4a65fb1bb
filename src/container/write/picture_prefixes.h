#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "runtime/byte_buffer.h"

namespace k7z {

// How many bytes of a frame's picture each reduced decode needs, smallest first, for the frame's index entry.
// Those that the codec does not have are 0. They come from the picture's header and may exceed its size.
using PicturePrefixes = std::array<uint64_t, 5>;

// `picture` is what follows the parameter block, from version 5 on. Nothing if it is not one of that codec.
std::optional<PicturePrefixes> findPicturePrefixes(ByteSpan picture, uint32_t codecKind, bool monochrome);

}  // namespace k7z
