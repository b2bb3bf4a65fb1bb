/*
 * Fills colour lattices from one ramp or curve per channel, reads them by tetrahedral
 * interpolation and bakes two into one. Filling and reading both count on red running fastest and
 * blue slowest: neighbours along the axes lie 1, edge and edge^2 entries apart.
 */
#include "color/lut/lut3d.h"

#include <cassert>
#include <utility>

namespace k7z {
namespace {

// An input's place along one axis of its cell.
struct AxisStep {
  float fraction;
  size_t stride;  // In entries.
};

void putLargerFirst(AxisStep& a, AxisStep& b) {
  if (a.fraction < b.fraction) std::swap(a, b);
}

}  // namespace

std::vector<float> unitRamp(size_t count) {
  std::vector<float> ramp(count);
  for (size_t i = 0; i < count; ++i) ramp[i] = static_cast<float>(i) / static_cast<float>(count - 1);
  return ramp;
}

Lut3D::Lut3D(int edge) : Lut3D(unitRamp(static_cast<size_t>(edge))) {}

Lut3D::Lut3D(std::span<const float> red, std::span<const float> green, std::span<const float> blue)
    : edge_(static_cast<int>(red.size())) {
  assert(red.size() >= 2 && green.size() == red.size() && blue.size() == red.size());
  entries_.reserve(red.size() * green.size() * blue.size());
  for (const float b : blue)
    for (const float g : green)
      for (const float r : red) entries_.push_back({.color = {r, g, b}});
}

Vec3 Lut3D::lookup(const Vec3& input) const {
  std::array<AxisStep, 3> steps;
  size_t corner = 0;
  size_t stride = 1;
  for (size_t axis = 0; axis < 3; ++axis) {
    // The comparison is false for NaN, which so becomes 0 before the conversion to int.
    const float position = (input[axis] > 0 ? std::min(input[axis], 1.0f) : 0) * static_cast<float>(edge_ - 1);
    // An input of 1 at edge 17 gives position 16, cell 15 and fraction 1, so the step to the next
    // entry stays inside the lattice.
    const int cell = std::min(static_cast<int>(position), edge_ - 2);
    steps[axis] = {position - static_cast<float>(cell), stride};
    corner += static_cast<size_t>(cell) * stride;
    stride *= static_cast<size_t>(edge_);
  }
  putLargerFirst(steps[0], steps[1]);
  putLargerFirst(steps[1], steps[2]);
  putLargerFirst(steps[0], steps[1]);

  // The tetrahedron that holds the input runs from the cell's base along the axes in order of falling fraction.
  Vec3 result = entries_[corner].color;
  for (const AxisStep& step : steps) {
    // With fractions 0.9, 0.5 and 0.2 the four corners on the path weigh 0.1, 0.4, 0.3 and 0.2,
    // which add up to 1.
    result = result + (entries_[corner + step.stride].color - entries_[corner].color) * step.fraction;
    corner += step.stride;
  }
  return result;
}

void Lut3D::copyTriples(std::span<float> out) const {
  assert(out.size() >= 3 * entries_.size());
  auto next = out.begin();
  for (const Entry& entry : entries_) next = std::copy(entry.color.begin(), entry.color.end(), next);
}

Lut3D composeLut3D(const Lut3D& first, const Lut3D& second, int edge) {
  // On an equal grid the first table's entries already are its outputs. Otherwise the result
  // starts as the identity, whose colours are the coordinates to look up.
  const bool sameGrid = first.edge() == edge;
  Lut3D result = sameGrid ? first : Lut3D(edge);
  result.transform([&](const Vec3& color) { return second.lookup(sameGrid ? color : first.lookup(color)); });
  return result;
}

}  // namespace k7z
