// IEEE half floats, and tables indexed by them. Conversion truncates, so it differs from the hardware's.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace k7z {

inline constexpr size_t kHalfCodeCount = 65536;
inline constexpr uint16_t kHalfSignBit = 0x8000;
inline constexpr uint16_t kLargestHalfCode = 0x7BFF;

// Rounds towards zero. Infinities and values beyond the range give the largest finite code of their sign.
constexpr uint16_t floatToHalf(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t magnitude = bits & 0x7FFFFFFF;
  const uint32_t exponent = magnitude >> 23;
  uint32_t code = 0;
  if (magnitude >= 0x7F802000)  // A NaN that is still one with ten bits of mantissa.
    code = 0x7C00 | ((magnitude >> 13) & 0x3FF);
  else if (exponent >= 113)
    code = std::min<uint32_t>((magnitude >> 13) - (112 << 10), kLargestHalfCode);
  else if (exponent >= 103)
    code = (0x800000 | (magnitude & 0x7FFFFF)) >> (126 - exponent);
  return static_cast<uint16_t>(((bits >> 16) & kHalfSignBit) | code);
}

constexpr float halfToFloat(uint16_t code) {
  const uint32_t magnitude = code & 0x7FFFu;
  const uint32_t rebias = magnitude > kLargestHalfCode ? 224 : 112;
  const float value = magnitude < 0x400 ? static_cast<float>(magnitude) * 0x1p-24f
                                        : std::bit_cast<float>((magnitude << 13) + (rebias << 23));
  return code & kHalfSignBit ? -value : value;
}

// The argument at which a HalfFloatTable evaluates its function for `value`.
constexpr float truncateToHalf(float value) { return halfToFloat(floatToHalf(value)); }

// The function's result for the value of every half code, infinities and NaNs included.
template <typename Function>
auto tabulateHalfCodes(const Function& function) {
  std::vector<decltype(function(0.0f))> table(kHalfCodeCount);
  for (size_t code = 0; code < kHalfCodeCount; ++code) table[code] = function(halfToFloat(static_cast<uint16_t>(code)));
  return table;
}

// A function of any float for the price of one load, to eleven bits of its argument. NaN gives 0.
class HalfFloatTable {
 public:
  // Calls `function` with every finite half value, in ascending order.
  template <typename Function>
  explicit HalfFloatTable(Function function) : values_(kHalfCodeCount) {
    for (uint16_t code = kHalfSignBit | kLargestHalfCode; code >= kHalfSignBit; --code)
      values_[code] = function(halfToFloat(code));
    for (uint16_t code = 0; code <= kLargestHalfCode; ++code) values_[code] = function(halfToFloat(code));
  }

  float lookup(float x) const { return values_[floatToHalf(x)]; }

 private:
  std::vector<float> values_;
};

}  // namespace k7z
