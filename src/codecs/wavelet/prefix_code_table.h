// A prefix code of the wavelet codec, read from the stream as a tree whose leaves are 4-bit symbols.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "runtime/msb_bit_reader.h"

namespace k7z::wavelet {

// What a symbol stands for: a base, and how many bits follow its code.
struct SymbolMeaning {
  uint16_t base;
  uint8_t extraBits;
};
using Alphabet = std::array<SymbolMeaning, 16>;

class PrefixCodeTable {
 public:
  struct Decoded {
    uint32_t base;
    uint32_t extra;
  };

  // Reads the tree and aligns the reader. False if a code has more than 16 bits or there are too many long ones.
  [[nodiscard]] bool readPrefixCodeTable(MsbBitReader& in, const Alphabet& alphabet);

  // Takes a code together with its extra bits.
  Decoded decode(MsbBitReader& in) const {
    in.refill();
    const Entry* entry = &entries_[in.peek(kLookupBits)];
    if (entry->length == kLink) [[unlikely]]
      entry = &entries_[entry->base + in.peek(2 * kLookupBits) % kLookupSize];
    const auto extra = static_cast<uint32_t>(std::rotl(in.window(), entry->length)) & entry->extraMask;
    in.skip(entry->length);
    return {entry->base, extra};
  }

 private:
  static constexpr unsigned kLookupBits = 8;
  static constexpr unsigned kLookupSize = 1 << kLookupBits;
  static constexpr unsigned kMaxLookups = 16;  // The first, and those for the second byte of longer codes.
  static constexpr uint8_t kLink = 0xFF;       // As a length: `base` is where the second lookup starts.

  struct alignas(8) Entry {
    uint16_t length;  // Of the code and the extra bits.
    uint16_t base;
    uint32_t extraMask;
  };

  std::array<Entry, kMaxLookups * kLookupSize> entries_;
};

}  // namespace k7z::wavelet
