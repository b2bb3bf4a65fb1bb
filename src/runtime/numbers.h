#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace k7z {

// The one way from floating point to integer: NaN gives 0, the rest is clamped to T's range and truncated.
// A plain cast is undefined outside that range, and differs between Arm and x86.
template <std::integral T, std::floating_point F>
constexpr T truncateTo(F value) {
  constexpr T kLowest = std::numeric_limits<T>::lowest();
  constexpr T kHighest = std::numeric_limits<T>::max();
  if (value != value) return 0;  // NOLINT(misc-redundant-expression): std::isnan is not constexpr.
  if (value <= static_cast<F>(kLowest)) return kLowest;
  if (value >= static_cast<F>(kHighest)) return kHighest;
  return static_cast<T>(value);
}

// As truncateTo, then limited to low..high. Table indexes are made with this.
template <std::integral T, std::floating_point F>
constexpr T truncateInto(F value, T low, T high) {
  const T whole = truncateTo<T>(value);
  return whole < low ? low : whole > high ? high : whole;
}

// As truncateTo, but to the nearest integer, halves away from zero.
template <std::integral T, std::floating_point F>
T roundTo(F value) {
  return truncateTo<T>(std::round(value));
}

// For value >= 0 and divisor > 0.
template <std::integral T>
constexpr T ceilDiv(T value, std::type_identity_t<T> divisor) {
  return static_cast<T>(value / divisor + (value % divisor != 0));
}

template <std::integral T>
constexpr T roundUp(T value, std::type_identity_t<T> multiple) {
  return static_cast<T>(ceilDiv(value, multiple) * multiple);
}

// Whether `size` bytes at `offset` lie inside `total` bytes. Cannot overflow.
constexpr bool fitsWithin(uint64_t offset, uint64_t size, uint64_t total) {
  return offset <= total && size <= total - offset;
}

// The integer whose big-endian bytes spell the four characters.
constexpr uint32_t fourCC(const char (&text)[5]) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

}  // namespace k7z
