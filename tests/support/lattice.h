/*
 * Interpolates by walking from the lowest corner of the input's cell to the opposite one, an axis
 * at a time, so that four entries are read.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace k7z::test {

// Tetrahedral interpolation in edge^3 entries of three or four floats, red index fastest.
inline std::array<double, 3> lookUp(std::span<const float> lattice, size_t edge, const std::array<double, 3>& input) {
  struct Axis {
    double fraction;
    size_t stride;
  };
  std::array<Axis, 3> axes;
  size_t corner = 0;
  for (size_t c = 0, stride = lattice.size() / (edge * edge * edge); c < 3; ++c, stride *= edge) {
    const double position = std::clamp(input[c], 0.0, 1.0) * static_cast<double>(edge - 1);
    // An input of 1 stays in the last cell, with fraction 1: for edge 33, position 32 gives cell
    // 31, and corner + stride remains inside the lattice.
    const size_t cell = std::min(static_cast<size_t>(position), edge - 2);
    axes[c] = {position - static_cast<double>(cell), stride};
    corner += cell * stride;
  }
  // The largest fraction goes first, which picks the tetrahedron that holds the point.
  std::ranges::sort(axes, std::greater(), &Axis::fraction);

  std::array<double, 3> output = {lattice[corner], lattice[corner + 1], lattice[corner + 2]};
  for (const auto& [fraction, stride] : axes) {
    for (size_t c = 0; c < 3; ++c) output[c] += fraction * (lattice[corner + stride + c] - lattice[corner + c]);
    corner += stride;
  }
  return output;
}

}  // namespace k7z::test
