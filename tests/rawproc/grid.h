// Pictures as the tests and their plain models hold them.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "rawproc/image_source.h"
#include "rawproc/planes/bayer_planes.h"

namespace k7z::test {

// Numbers at columns and rows that may start below 0. A read outside them throws.
class Grid {
 public:
  using Function = std::function<double(int x, int y)>;

  Grid() = default;
  Grid(int width, int height, const Function& value, int border = 0);
  explicit Grid(Plane<const uint16_t> plane);

  int width() const { return width_; }
  int height() const { return height_; }
  double& operator()(int x, int y) { return values_[indexOf(x, y)]; }
  double operator()(int x, int y) const { return values_[indexOf(x, y)]; }
  double clamped(int x, int y) const { return (*this)(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1)); }

  void copyTo(const SamplePlane& plane) const;

 private:
  size_t indexOf(int x, int y) const;

  int width_ = 0, height_ = 0, border_ = 0;
  std::vector<double> values_;
};

using RgbGrids = std::array<Grid, 3>;

// 0, 1 or 2 for a red, green or blue site.
inline int channelOfSite(int x, int y) { return (x + y) % 2 == 0 ? 1 : y % 2 == 0 ? 0 : 2; }

// A whole number in 0..range - 1 that depends on its arguments alone.
double noiseAt(int x, int y, int range, int seed = 0);

// A mosaic of noisy patches: edges at all angles, saturated colours, near-black areas, a black and a clipped patch.
Grid noisyMosaic(int width, int height);

// A mosaic, held as the library holds it.
class StoredMosaic {
 public:
  explicit StoredMosaic(const Grid& mosaic, size_t border = 0);

  BayerPlanes planes() const { return BayerPlanes::of(store_); }
  Grid mosaic() const;

 private:
  PlaneStore store_;
};

RgbGrids readImage(const ImageSource& source);

// The largest difference inside the picture; infinite if the sizes differ.
double largestDifference(const Grid& a, const Grid& b);
double largestDifference(const RgbGrids& a, const RgbGrids& b);

// The share of the samples that differ by more than `tolerance`.
double shareBeyond(const Grid& a, const Grid& b, double tolerance);

}  // namespace k7z::test
