// The entropy kernels that are driven by tables and need no vectors. They treat a 64-bit word as eight bytes or four
// coefficients, the first in the lowest bits.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codecs/jpegxs/entropy_kernels.h"

namespace k7z::jpegxs {
namespace {

static_assert(std::endian::native == std::endian::little);

// The unary codes that end within one byte.
struct UnaryByte {
  uint64_t values = 0;
  uint32_t count = 0;
  uint32_t trailingOnes = 0;  // The start of a code that ends in a later byte.
};

constexpr auto kUnaryBytes = [] {
  std::array<UnaryByte, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) {
    UnaryByte& entry = table[byte];
    for (int bit = 7; bit >= 0; --bit) {
      if (byte >> bit & 1) {
        ++entry.trailingOnes;
      } else {
        entry.values |= uint64_t{entry.trailingOnes} << 8 * entry.count++;
        entry.trailingOnes = 0;
      }
    }
  }
  return table;
}();

constexpr uint64_t kLaneOnes = 0x0001'0001'0001'0001;

// By which coefficients of a group are not zero (the first in bit 0) and the next four bits of the sign part (the
// first in bit 3): 1 in the lanes to negate.
constexpr auto kNegatedLanes = [] {
  std::array<std::array<uint64_t, 16>, 16> table{};
  for (size_t nonZero = 0; nonZero < 16; ++nonZero)
    for (size_t signs = 0; signs < 16; ++signs)
      for (int lane = 0, bit = 3; lane < 4; ++lane)
        if (nonZero >> lane & 1) table[nonZero][signs] |= uint64_t{signs >> bit-- & 1} << 16 * lane;
  return table;
}();

}  // namespace

size_t expandUnaryCodes(ByteSpan part, size_t wanted, uint8_t* codes) {
  constexpr uint32_t kSaturated = 64;  // Far beyond any valid code.
  size_t written = 0;
  uint32_t pendingOnes = 0;
  for (const uint8_t byte : part) {
    if (written >= wanted) break;
    const UnaryByte& entry = kUnaryBytes[byte];
    const uint64_t values = entry.values + pendingOnes;
    std::memcpy(codes + written, &values, sizeof values);
    written += entry.count;
    pendingOnes = byte == 0xFF ? std::min(pendingOnes + 8, kSaturated) : entry.trailingOnes;
  }
  return written;
}

void readSeparateSigns(size_t groups, PartCursor& signs, int16_t* coefficients) {
  const uint8_t* const bytes = signs.part.data();
  const size_t end = signs.part.size() * 8;
  size_t bit = signs.bit;
  for (int16_t* group = coefficients; group != coefficients + 4 * groups; group += 4) {
    uint64_t lanes;
    std::memcpy(&lanes, group, sizeof lanes);
    const uint64_t nonZero = (lanes + 0x7FFF * kLaneOnes) >> 15 & kLaneOnes;
    const unsigned nextBits = (bytes[bit / 8] << 8 | bytes[bit / 8 + 1]) >> (12 - bit % 8) & 15;
    const uint64_t negated = kNegatedLanes[nonZero * 0x1000'2000'4000'8000 >> 60][nextBits];
    lanes = (lanes ^ negated * 0xFFFF) + negated;  // No lane carries, since none of these is zero.
    std::memcpy(group, &lanes, sizeof lanes);
    bit += nonZero * kLaneOnes >> 48;
    require(bit <= end, "sign part too short");
  }
  signs.bit = bit;
}

}  // namespace k7z::jpegxs
