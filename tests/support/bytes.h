// Making, reading and patching bytes by hand.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "support/msb_bit_writer.h"

namespace k7z::test {

using Bytes = std::vector<uint8_t>;

// Big-endian. This and setWord throw std::out_of_range beyond the end.
inline uint64_t numberAt(std::span<const uint8_t> bytes, size_t offset, size_t size = 4) {
  if (offset + size > bytes.size()) throw std::out_of_range("a number runs past the end");
  uint64_t number = 0;
  for (const uint8_t byte : bytes.subspan(offset, size)) number = number << 8 | byte;
  return number;
}

inline void setWord(Bytes& bytes, size_t offset, uint64_t value) {
  for (size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

template <class Record>
Bytes bytesOfRecord(const Record& record) {
  const auto* first = reinterpret_cast<const uint8_t*>(&record);
  return {first, first + sizeof record};
}

// Zeros and ones; a '|' fills the byte with zeros, and so does the end. Anything else is ignored.
inline Bytes bytesOfBits(std::string_view bits) {
  MsbBitWriter out;
  for (const char c : bits) {
    if (c == '0' || c == '1') out.put(c == '1', 1);
    if (c == '|') out.alignToByte();
  }
  return out.bytes();
}

}  // namespace k7z::test
