#pragma once

#include <cstdint>
#include <span>

#include "codecs/jpeg2000/code_block.h"

namespace k7z::j2k {

// Room that unstuffCodeword needs beyond the length of the pieces.
constexpr size_t kUnstuffedPadding = 16;

// Rewrites an arithmetic codeword as the plain string of bits that it stands for, so that a decoder only has to shift.
// The byte after FF holds 7 bits and a carry into the bits before; if it is above 8F, it ends the codeword.
// The first `copied` bytes, none of them FF, are already at `out`.
// Answers where the ones begin that follow every codeword; at least 8 bytes of them are written.
uint8_t* unstuffCodeword(std::span<const CodewordPiece> pieces, std::span<const uint8_t> codestream, uint8_t* out,
                         size_t copied);

}  // namespace k7z::j2k
