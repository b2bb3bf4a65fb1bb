#pragma once

#include <cstddef>
#include <type_traits>

namespace k7z {

// Rows of samples that someone else owns.
template <class Sample>
struct Plane {
  Sample* data = nullptr;
  size_t width = 0;
  size_t height = 0;
  size_t stride = 0;  // Samples from one row to the next.

  // A negative y is for planes that are windows of larger ones.
  Sample* row(ptrdiff_t y) const { return data + y * static_cast<ptrdiff_t>(stride); }

  Plane window(ptrdiff_t x, ptrdiff_t y, size_t windowWidth, size_t windowHeight) const {
    return {row(y) + x, windowWidth, windowHeight, stride};
  }

  operator Plane<const Sample>() const requires(!std::is_const_v<Sample>) { return {data, width, height, stride}; }
};

}  // namespace k7z
