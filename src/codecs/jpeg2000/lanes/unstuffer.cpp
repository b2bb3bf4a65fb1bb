/*
 * Turns an arithmetic codeword, scattered over the codestream in pieces, into one run of bits with
 * its carries already added. unstuffCodeword takes up to seven bytes at a time, stops after an FF
 * so that the next byte is treated alone, and hands the bits to a BitString. That keeps less than
 * a byte pending between calls.
 */
#include "codecs/jpeg2000/lanes/unstuffer.h"

#include <bit>
#include <utility>

#include "runtime/endian.h"
#include "runtime/msb_bit_reader.h"

namespace k7z::j2k {
namespace {

constexpr uint64_t kOnes = ~uint64_t{0};

// The top bit of each byte that is FF.
uint64_t markFFs(uint64_t word) {
  // Adding 1 to the low seven bits reaches a byte's top bit only from 7F and cannot spill into the
  // next byte.
  return ((word & 0x7F7F7F7F7F7F7F7F) + 0x0101010101010101) & word & 0x8080808080808080;
}

class BitString {
 public:
  BitString(uint8_t* start, size_t length) : start_(start), next_(start + length) {}

  // At most 56 bits, at the top of a word that is otherwise clear.
  void append(uint64_t bits, size_t count) {
    // At most 7 + 56 = 63 bits are held here, so next_ moves by seven bytes at most and no shift
    // reaches 64.
    pending_ |= bits >> held_;
    held_ += count;
    writeBigEndian64(next_, pending_);
    next_ += held_ / 8;
    pending_ <<= held_ / 8 * 8;
    held_ %= 8;
  }

  // Adds one to the last bit.
  void carry() {
    if (held_ > 0) pending_ += uint64_t{1} << (64 - held_);
    // Zero means that no bits were held or that they were all ones and overflowed. The carry then
    // runs back through the written bytes: 12 FF becomes 13 00.
    if (pending_ != 0) return;
    for (uint8_t* byte = next_; byte != start_ && ++*--byte == 0;) continue;
  }

  uint8_t* finish() {
    writeBigEndian64(next_, pending_ | kOnes >> held_);
    writeBigEndian64(next_ + 8, kOnes);
    // The byte at next_ may still start with held bits.
    return next_ + 1;
  }

 private:
  uint8_t* const start_;
  uint8_t* next_;
  uint64_t pending_ = 0;  // Less than a byte, on top.
  size_t held_ = 0;
};

}  // namespace

uint8_t* unstuffCodeword(std::span<const CodewordPiece> pieces, std::span<const uint8_t> codestream, uint8_t* out,
                         size_t copied) {
  BitString string(out, copied);
  bool afterFF = false;
  for (const CodewordPiece piece : pieces) {
    const size_t end = size_t{piece.offset} + piece.length;
    for (size_t offset = piece.offset + std::exchange(copied, 0); offset < end;) {
      size_t bytes = std::min<size_t>(end - offset, 7);
      // Clears the bytes past the piece, which must not be taken for an FF.
      uint64_t word = paddedWordAt(codestream, offset) & ~(kOnes >> 8 * bytes);
      const uint64_t marks = markFFs(word);
      if (!marks && !afterFF) [[likely]] {
        string.append(word, 8 * bytes);
      } else if (afterFF) {
        if (word >> 56 > 0x8F) return string.finish();
        if (word >> 63) string.carry();
        bytes = 1;
        string.append(word >> 56 << 57, 7);
        afterFF = false;
      } else {
        bytes = static_cast<size_t>(std::countl_zero(marks)) / 8 + 1;
        string.append(word & ~(kOnes >> 8 * bytes), 8 * bytes);
        afterFF = true;
      }
      offset += bytes;
    }
  }
  return string.finish();
}

}  // namespace k7z::j2k
