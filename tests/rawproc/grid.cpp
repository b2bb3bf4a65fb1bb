/*
 * Makes the test pictures, moves them into and out of the library's planes and measures how far
 * two pictures differ. A Grid keeps its numbers row by row with the border included, and its
 * accessors go through one checked index. StoredMosaic deals the sites of a mosaic out to four
 * planes by the parity of column and row, and can join them again.
 */
#include "grid.h"

#include <cmath>
#include <stdexcept>

namespace k7z::test {

// Values are appended in the order that indexOf counts them, border first, so the two must change
// together. The function is also asked for the border.
Grid::Grid(int width, int height, const Function& value, int border) : width_(width), height_(height), border_(border) {
  for (int y = -border; y < height + border; ++y) {
    for (int x = -border; x < width + border; ++x) values_.push_back(value(x, y));
  }
}

Grid::Grid(Plane<const uint16_t> plane)
    : Grid(static_cast<int>(plane.width), static_cast<int>(plane.height),
           [&](int x, int y) { return plane.row(y)[x]; }) {}

// A row takes width + 2 * border entries: with width 4 and border 1, site (0, 0) is entry 1 * 6 +
// 1 = 7.
size_t Grid::indexOf(int x, int y) const {
  if (x < -border_ || y < -border_ || x >= width_ + border_ || y >= height_ + border_) throw std::out_of_range("grid");
  return (y + border_) * (width_ + 2 * border_) + x + border_;
}

// Leaves the border out and cuts fractions off. The values must lie in 0..65535, as the cast is
// undefined beyond that.
void Grid::copyTo(const SamplePlane& plane) const {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) plane.row(y)[x] = static_cast<uint16_t>((*this)(x, y));
  }
}

double noiseAt(int x, int y, int range, int seed) {
  // Without the + 1, site (0, 0) with seed 0 would start at 0, and the rounds below turn 0 into 0.
  // Negative coordinates wrap around, which is well defined.
  uint64_t state = x + 100'003ull * y + 1'000'000'007ull * (seed + 1);
  for (int round = 0; round < 3; ++round) state = (state ^ state >> 29) * 0x9E3779B97F4A7C15ull;
  return static_cast<double>((state >> 32) % range);
}

Grid noisyMosaic(int width, int height) {
  return {width, height, [](int x, int y) {
            const int u = (x + y / 3) / 23, v = static_cast<int>(y + 6 * std::sin(x * 0.11) + 6) / 17;
            const double kind = noiseAt(u, v, 12, 1), noise = noiseAt(x, y, 1000) / 1000;
            if (kind == 0) return 0.0;
            if (kind == 1) return 65535.0;
            if (kind < 5) return std::floor(1010 + 30 * noise);
            // A patch draws a separate level for each colour, which makes it saturated. The peak
            // is about 51999 * 1.1, or 57200, so these patches do not clip.
            return std::floor((2000 + noiseAt(u, v, 50000, 2 + channelOfSite(x, y))) * (1 + 0.1 * noise));
          }};
}

StoredMosaic::StoredMosaic(const Grid& mosaic, size_t border)
    : store_(4, mosaic.width() / 2, mosaic.height() / 2, border) {
  const BayerPlanes to = planes();
  const auto copy = [&](const SamplePlane& plane, int column, int row) {
    Grid(mosaic.width() / 2, mosaic.height() / 2, [&](int x, int y) {
      return mosaic(2 * x + column, 2 * y + row);
    }).copyTo(plane);
  };
  copy(to.g1, 0, 0);
  copy(to.r, 1, 0);
  copy(to.b, 0, 1);
  copy(to.g2, 1, 1);
}

Grid StoredMosaic::mosaic() const {
  const BayerPlanes from = planes();
  const SamplePlane bySite[2][2] = {{from.g1, from.r}, {from.b, from.g2}};
  return {2 * static_cast<int>(from.width()), 2 * static_cast<int>(from.height()),
          [&](int x, int y) { return bySite[y % 2][x % 2].row(y / 2)[x / 2]; }};
}

RgbGrids readImage(const ImageSource& source) {
  const PlaneStore store(3, source.size().width, source.size().height);
  if (!writePlanes(source, {store[0], store[1], store[2]})) throw std::runtime_error("the source failed");
  return {Grid(store[0]), Grid(store[1]), Grid(store[2])};
}

// The infinite result makes tests with any finite tolerance fail on a wrong size instead of
// reading out of range.
double largestDifference(const Grid& a, const Grid& b) {
  if (a.width() != b.width() || a.height() != b.height()) return INFINITY;
  double largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) largest = std::max(largest, std::abs(a(x, y) - b(x, y)));
  }
  return largest;
}

double largestDifference(const RgbGrids& a, const RgbGrids& b) {
  return std::max({largestDifference(a[0], b[0]), largestDifference(a[1], b[1]), largestDifference(a[2], b[2])});
}

// Both grids must be of one size and not empty. A tolerance of 0 counts any difference at all.
double shareBeyond(const Grid& a, const Grid& b, double tolerance) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) count += std::abs(a(x, y) - b(x, y)) > tolerance;
  }
  return static_cast<double>(count) / (a.width() * a.height());
}

}  // namespace k7z::test
