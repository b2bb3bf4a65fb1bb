/*
 * Reads a code tree into a flat list of leaves, then decodes each symbol by a binary search in
 * that list. Codes are left-aligned in 32 bits and collected in preorder, so the list is sorted as
 * it is built, and findLeaf depends on that order.
 */
#include "metadata/prefix_code.h"

#include <algorithm>
#include <iterator>

#include "runtime/msb_bit_reader.h"

namespace k7z {
namespace {

constexpr unsigned kMaxCodeLength = 32;

struct Leaf {
  uint32_t code;  // left-aligned, so that preorder is ascending order
  unsigned length;
  uint16_t symbol;

  // Widened to 64 bits because a leaf at the root has length 0 and shifts by 32.
  bool matches(uint32_t bits) const { return uint64_t{bits ^ code} >> (kMaxCodeLength - length) == 0; }
};

// A node is a 1 with its symbol, or a 0 followed, for each branch, by a bit that tells whether a
// child comes next.
bool readHuffmanCodeTree(MsbBitReader& bits, unsigned symbolBits, uint32_t code, unsigned depth,
                         std::vector<Leaf>& leaves) {
  if (bits.read(1)) {
    leaves.push_back({code, depth, static_cast<uint16_t>(bits.read(symbolBits))});
    return leaves.size() <= size_t{1} << symbolBits;
  }
  for (const uint32_t branch : {0u, 1u}) {
    if (!bits.read(1)) continue;
    // Must precede the shift below, whose count would wrap at depth 32.
    if (depth == kMaxCodeLength) return false;
    const uint32_t branchCode = code | branch << (kMaxCodeLength - 1 - depth);
    if (!readHuffmanCodeTree(bits, symbolBits, branchCode, depth + 1, leaves)) return false;
  }
  return true;
}

// The last leaf whose code is not above the bits is the only candidate. It fails to match where
// the tree left out a branch.
const Leaf* findLeaf(const std::vector<Leaf>& leaves, uint32_t bits) {
  const auto after = std::ranges::upper_bound(leaves, bits, {}, &Leaf::code);
  return after != leaves.begin() && std::prev(after)->matches(bits) ? &*std::prev(after) : nullptr;
}

}  // namespace

std::optional<std::vector<uint16_t>> expandHuffmanWords(std::span<const uint8_t> stream, size_t count) {
  MsbBitReader bits(stream);
  const unsigned symbolBits = bits.read(4) + 1;
  std::vector<Leaf> leaves;
  if (!readHuffmanCodeTree(bits, symbolBits, 0, 0, leaves)) return std::nullopt;

  unsigned longest = 0;
  for (const Leaf& leaf : leaves) longest = std::max(longest, leaf.length);

  std::vector<uint16_t> symbols(count);
  auto next = symbols.begin();
  for (size_t i = 0; i < count; ++i) {
    bits.refill();
    const Leaf* leaf = findLeaf(leaves, bits.peek(kMaxCodeLength));
    if (leaf) *next++ = leaf->symbol;
    // A lone leaf at the root has length 0, so its symbol repeats without using a bit of the
    // stream.
    bits.skip(leaf ? leaf->length : longest);
  }
  return symbols;
}

}  // namespace k7z
