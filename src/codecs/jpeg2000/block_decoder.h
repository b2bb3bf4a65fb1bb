// The general block decoder (ISO 15444-1 annexes C and D): one block at a time, of any size and style.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/jpeg2000/code_block.h"

namespace k7z::j2k {

// Fills the block's coefficients. Any bytes decode to something.
void decodeBlock(const CodeBlock& block, std::span<const uint8_t> codestream);

}  // namespace k7z::j2k
