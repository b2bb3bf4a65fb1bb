// Unchecked loads and stores of integers in a stated byte order, at any alignment.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

namespace k7z {

// The little-endian functions copy bytes unswapped and the big-endian ones always swap, so both
// would be wrong on a big-endian host.
static_assert(std::endian::native == std::endian::little, "host records and pixel layouts are little-endian");

template <std::unsigned_integral T>
constexpr T byteSwap(T value) {
  if constexpr (sizeof(T) == 2) return __builtin_bswap16(value);
  if constexpr (sizeof(T) == 4) return __builtin_bswap32(value);
  if constexpr (sizeof(T) == 8) return __builtin_bswap64(value);
  // Reached by one-byte types, which have no order to reverse.
  return value;
}

template <std::unsigned_integral T>
T readLittleEndian(const uint8_t* bytes) {
  T value;
  // Dereferencing a cast pointer instead would be undefined for misaligned bytes.
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// T is deduced from `value`, so the argument's type decides how many bytes are overwritten.
template <std::unsigned_integral T>
void writeLittleEndian(uint8_t* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}

template <std::unsigned_integral T>
T readBigEndian(const uint8_t* bytes) {
  // Bytes 12 34 load as 0x3412 and swap to 0x1234.
  return byteSwap(readLittleEndian<T>(bytes));
}

inline uint16_t readBigEndian16(const uint8_t* bytes) { return readBigEndian<uint16_t>(bytes); }
inline uint32_t readBigEndian32(const uint8_t* bytes) { return readBigEndian<uint32_t>(bytes); }
inline uint64_t readBigEndian64(const uint8_t* bytes) { return readBigEndian<uint64_t>(bytes); }

// The parameter type fixes the width, so 0x1234 is stored as 12 34 even from an int argument.
inline void writeBigEndian16(uint8_t* bytes, uint16_t value) { writeLittleEndian(bytes, byteSwap(value)); }
inline void writeBigEndian32(uint8_t* bytes, uint32_t value) { writeLittleEndian(bytes, byteSwap(value)); }
inline void writeBigEndian64(uint8_t* bytes, uint64_t value) { writeLittleEndian(bytes, byteSwap(value)); }

}  // namespace k7z
