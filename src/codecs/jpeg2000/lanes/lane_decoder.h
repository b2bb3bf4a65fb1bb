// The fast block decoder: one code-block in each byte lane of a vector.
//
// All lanes walk the same positions of the same pass together. At each, mask logic says which of them have a decision
// to decode, and one step of the arithmetic coder serves them all. Only about a fifth of the lanes work in a step, but
// nothing branches on a single block's data. The coefficients are those of the general decoder.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/jpeg2000/code_block.h"

namespace k7z::j2k {

// Blocks of up to 64x64 whose passes are all arithmetically coded and unmarked: those of version 4, 5 and 6 frames.
bool suitsLanes(const CodeBlock& block);

// The lanes of one vector on this processor.
size_t laneCount();

// A step mostly waits for its own results, so two vectors side by side take far less than twice as long.
constexpr size_t kMaxLaneVectors = 2;

// Fills the coefficients of at most kMaxLaneVectors x laneCount() blocks that suit lanes and have one style. It takes
// as long as the block with the most passes needs. Any bytes decode to something.
void decodeInLanes(std::span<const CodeBlock* const> blocks, std::span<const uint8_t> codestream);

}  // namespace k7z::j2k
