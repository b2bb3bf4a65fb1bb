// The demosaic's working storage. Rows of the mosaic are split by column parity, so that a vector holds sites of one
// kind from consecutive quads and every neighbour is a plain load.
#pragma once

#include <array>
#include <cstddef>

namespace k7z::demosaic {

// The quads (pairs of columns) that the passes cover: the tile's own and kSpanMargin on each side.
inline constexpr int kSpan = 256;
inline constexpr int kSpanMargin = 2;

// How far the widest window reaches beyond the span, in quads.
inline constexpr int kWindowReach = 2;

// One value for each quad of the span, with room for the windows on either side.
class QuadRow {
 public:
  float* at(ptrdiff_t quad) { return values_ + kPadding + quad; }
  const float* at(ptrdiff_t quad) const { return values_ + kPadding + quad; }

  // For rows that hold one kind of site: the value of the site in column 2 quad + column.
  const float* site(ptrdiff_t quad, int column) const { return at(quad + (column >> 1)); }

 private:
  static constexpr int kPadding = 16;  // A whole vector, which keeps the span aligned.
  alignas(64) float values_[kPadding + kSpan + kPadding];
};

// One value for each site.
struct SplitRow {
  const float* site(ptrdiff_t quad, int column) const { return byParity[column & 1].site(quad, column); }

  std::array<QuadRow, 2> byParity;
};

// The rows around one row, that row in the middle.
template <typename Row, int kRadius>
struct Window {
  const Row& operator[](int dy) const { return *rows[dy + kRadius]; }

  std::array<const Row*, 2 * kRadius + 1> rows;
};

// The latest kCount rows of a pass, by their row number in the image.
template <typename Row, int kCount>
class RowRing {
 public:
  Row& operator[](int y) { return rows_[static_cast<unsigned>(y + kCount * kRowsAboveImage) % kCount]; }

  template <int kRadius>
  Window<Row, kRadius> around(int y) {
    Window<Row, kRadius> window;
    for (int i = 0; i <= 2 * kRadius; ++i) window.rows[i] = &(*this)[y - kRadius + i];
    return window;
  }

 private:
  static constexpr int kRowsAboveImage = 16;
  std::array<Row, kCount> rows_;
};

// What the passes have made so far. Each runs one row behind the rows it reads, so a few rows of each are enough.
struct Rows {
  RowRing<SplitRow, 10> mosaic;
  SplitRow evenRowSums;  // Of the mosaic's rows -4, -2, 0, 2 and 4 around the row whose activity is being measured.
  SplitRow oddRowSums;   // Of its rows -3, -1, 1 and 3.
  RowRing<SplitRow, 6> activityH;
  RowRing<SplitRow, 6> activityV;

  // At the red and blue sites only.
  RowRing<QuadRow, 3> roughGreen;
  RowRing<QuadRow, 4> green;
  RowRing<QuadRow, 4> inverseGreen;
  RowRing<QuadRow, 3> oppositeColor;  // Blue at a red site, red at a blue one.
};

// Keeps divisors away from 0.
inline constexpr float kEpsilon = 0.0001f;

}  // namespace k7z::demosaic
