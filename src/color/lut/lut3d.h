// Three-dimensional colour lookup tables.
#pragma once

#include <span>
#include <vector>

#include "color/math/matrix.h"

namespace k7z {

// The edges that .cube files may have, read or written.
inline constexpr int kMinLutEdge = 17;
inline constexpr int kMaxLutEdge = 65;

// `count` evenly spaced values from 0 to 1; at least two.
std::vector<float> unitRamp(size_t count);

// A lattice of edge^3 colours over the unit cube. The entry for the input (r, g, b) / (edge - 1) has the index
// r + edge * (g + edge * b).
class Lut3D {
 public:
  // Padded to 16 aligned bytes: one vector load fetches a whole corner and never crosses a cache line, and a gather
  // finds channel c of entry i at float 4 * i + c.
  struct alignas(16) Entry {
    Vec3 color;
    float padding = 1;
  };

  // The identity. `edge` is at least 2.
  explicit Lut3D(int edge);
  // One curve for each channel, sampled at the lattice's coordinates. All three have the length of the edge.
  Lut3D(std::span<const float> red, std::span<const float> green, std::span<const float> blue);

  int edge() const { return edge_; }
  std::span<Entry> entries() { return entries_; }
  std::span<const Entry> entries() const { return entries_; }
  // The entries as 4 * edge^3 floats: red, green, blue, 1.
  const float* floats() const { return reinterpret_cast<const float*>(entries_.data()); }

  // Tetrahedral interpolation. Inputs are limited to 0..1 and NaN counts as 0; a cell's index is at most edge - 2, so
  // the top faces interpolate like the rest.
  Vec3 lookup(const Vec3& input) const;

  // Replaces every entry by `function` of it.
  template <typename Function>
  void transform(Function function) {
    for (Entry& entry : entries_) entry.color = function(entry.color);
  }

  // Writes the entries without their padding into 3 * edge^3 floats.
  void copyTriples(std::span<float> out) const;

 private:
  explicit Lut3D(const std::vector<float>& axis) : Lut3D(axis, axis, axis) {}

  int edge_;
  std::vector<Entry> entries_;
};

// The lattice of second(first(x)).
Lut3D composeLut3D(const Lut3D& first, const Lut3D& second, int edge);

}  // namespace k7z
