#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace k7z::test {

// What a 16-bit code stands for under the square law: the single-precision float nearest to code^2 / divisor.
inline float squareLawValue(uint32_t code, uint32_t divisor) {
  const double square = static_cast<double>(code) * code;
  // Exact in double precision: the product of a float and the divisor, and its distance to the square.
  const auto distance = [&](float value) { return std::abs(square - divisor * static_cast<double>(value)); };
  const float guess = static_cast<float>(square / divisor);
  float nearest = guess;
  for (const float other : {std::nextafter(guess, 0.0f), std::nextafter(guess, 65536.0f)})
    if (distance(other) < distance(nearest)) nearest = other;
  return nearest;
}

}  // namespace k7z::test
