#pragma once

#include <algorithm>
#include <cstdint>

namespace k7z::j2k {

constexpr int64_t ceilShift(int64_t value, int shift) { return (value + (int64_t{1} << shift) - 1) >> shift; }

// [x0, x1) x [y0, y1) in absolute coordinates, which fix the parity of samples and the grids of blocks and precincts.
// A stream's coordinates have 32 bits, so no sum or shift of them overflows here.
struct Rect {
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t x1 = 0;
  int64_t y1 = 0;

  static Rect cell(int64_t column, int64_t row, int widthLog, int heightLog) {
    return {column << widthLog, row << heightLog, (column + 1) << widthLog, (row + 1) << heightLog};
  }

  int64_t width() const { return x1 - x0; }
  int64_t height() const { return y1 - y0; }
  int64_t area() const { return width() * height(); }
  bool empty() const { return x1 <= x0 || y1 <= y0; }

  Rect operator&(const Rect& other) const {
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
  }

  // What is left after discarding that many levels.
  Rect reduced(int levels) const {
    return {ceilShift(x0, levels), ceilShift(y0, levels), ceilShift(x1, levels), ceilShift(y1, levels)};
  }

  // The columns and rows of the cells that it touches, in a grid anchored at the origin.
  Rect cells(int widthLog, int heightLog) const {
    if (empty()) return {};
    return {x0 >> widthLog, y0 >> heightLog, ceilShift(x1, widthLog), ceilShift(y1, heightLog)};
  }
};

}  // namespace k7z::j2k
