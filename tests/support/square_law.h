#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace k7z::test {

// What a 16-bit code stands for under the square law: the single-precision float nearest to code^2 / divisor.
inline float squareLawValue(uint32_t code, uint32_t divisor) {
  const double square = static_cast<double>(code) * code;
  const float guess = static_cast<float>(square / divisor);
  float nearest = guess;
  // Each product of a float and the divisor is exact in double precision, and so is its distance to the square.
  for (const float other : {std::nextafter(guess, 0.0f), std::nextafter(guess, 65536.0f)}) {
    if (std::abs(square - divisor * static_cast<double>(other)) < std::abs(square - divisor * static_cast<double>(nearest)))
      nearest = other;
  }
  return nearest;
}

}  // namespace k7z::test
