// The inner loops that turn the parts of a packet into one line of coefficients. A line is cut into groups of four
// coefficients. Each group has a count, the bits of its largest magnitude, and sends its bit planes from there down
// to the line's truncation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/jpegxs/bit_reader.h"

namespace k7z::jpegxs {

// The kernels work on whole vectors: every array must extend this many bytes beyond what is used of it.
inline constexpr size_t kLineSlack = 64;

// This many bytes beyond the end of a PartCursor's part must be readable.
inline constexpr size_t kPartSlack = 16;

inline constexpr int kMaxCount = 15;

// In place of a unary code: the group is all zero, whatever was predicted.
inline constexpr uint8_t kEmptyGroup = 0x80;

struct LineCoding {
  size_t groups = 0;
  int truncation = 0;  // Low bit planes that are not sent, 0..15.
  bool uniformQuantiser = false;
  bool separateSigns = false;
};

// A position in a part that runs on from one line to the next.
struct PartCursor {
  ByteSpan part;
  size_t bit = 0;
};

// Writes the values of the part's unary codes, saturated below 128, until the part ends or at least `wanted` are
// written. Answers how many that are.
size_t expandUnaryCodes(ByteSpan part, size_t wanted, uint8_t* codes);

// Turns one code for each group into its count. On entry `counts` holds the line above, which is used only if
// `predicted`; the bytes beyond the line keep their values. Throws if a count exceeds kMaxCount.
void resolveCounts(const LineCoding& line, bool predicted, const uint8_t* codes, uint8_t* counts);

// Reads and dequantises the groups, with their signs unless those are separate. `scratch` has a byte for each group.
// Throws if the part is too short.
void readGroups(const LineCoding& line, const uint8_t* counts, PartCursor& data, uint8_t* scratch,
                int16_t* coefficients);

// Reads a sign for each coefficient that is not zero. Throws if the part is too short.
void readSeparateSigns(size_t groups, PartCursor& signs, int16_t* coefficients);

}  // namespace k7z::jpegxs
