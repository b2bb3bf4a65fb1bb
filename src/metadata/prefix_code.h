#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace k7z {

// Expands one stream of a compressed pixel map: four bits of symbol width, the code tree in preorder, then the codes.
// Bits past the end of the stream read as 0. A code that leads to no leaf gives no symbol, and the result is padded
// with zeros to `count`. Nothing when the tree is deeper than 32 or has more leaves than there are symbols.
std::optional<std::vector<uint16_t>> expandHuffmanWords(std::span<const uint8_t> stream, size_t count);

}  // namespace k7z
