#include "codecs/wavelet/prefix_code_table.h"

#include <algorithm>

namespace k7z::wavelet {

// The tree comes depth first, 0-branch first: a 0 for an inner node, a 1 and the symbol for a leaf. So the leaves take
// the 16-bit patterns in ascending order, and the next pattern alone says at what depth the walk goes on.
bool PrefixCodeTable::readPrefixCodeTable(MsbBitReader& in, const Alphabet& alphabet) {
  constexpr unsigned kMaxLength = 2 * kLookupBits;
  constexpr unsigned kPatterns = 1 << kMaxLength;
  unsigned secondLookup = 0;
  for (unsigned pattern = 0; pattern < kPatterns;) {
    in.refill();
    const auto innerNodes = static_cast<unsigned>(std::countl_zero(in.peek(32)));
    const unsigned length = kMaxLength - static_cast<unsigned>(std::countr_zero(pattern | kPatterns)) + innerNodes;
    if (length > kMaxLength) return false;
    in.skip(innerNodes + 1);
    const SymbolMeaning meaning = alphabet[in.read(4)];
    const Entry entry{static_cast<uint16_t>(length + meaning.extraBits), meaning.base, (1u << meaning.extraBits) - 1};

    const unsigned firstByte = pattern / kLookupSize;
    const unsigned secondByte = pattern % kLookupSize;
    if (length <= kLookupBits) {
      std::fill_n(&entries_[firstByte], kLookupSize >> length, entry);
    } else {
      if (secondByte == 0) {
        secondLookup += kLookupSize;
        if (secondLookup == entries_.size()) return false;
        entries_[firstByte] = {kLink, static_cast<uint16_t>(secondLookup), 0};
      }
      std::fill_n(&entries_[secondLookup + secondByte], kPatterns >> length, entry);
    }
    pattern += kPatterns >> length;
  }
  in.alignToByte();
  return true;
}

}  // namespace k7z::wavelet
