/*
 * Checks lens correction against a model that works a pixel at a time, and against a scene with a
 * known answer. The model tabulates the scale by distance from the centre, turns an output pixel
 * into a source position in fixed point and reads it with a 4 by 4 cubic filter. Since the results
 * must match to the last bit, the model repeats the shifts, the truncations and the shortcuts for
 * the radius. The remaining tests cover the source window and the models that are refused.
 */
#include "rawproc/corrections/lens_correction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "grid.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

// The coefficients are those of the fourth, third and second power of the radius, in per cent,
// then the norm, where 0 means it is worked out. The centre is an offset from the middle as a
// fraction of the picture's size.
struct Lens {
  std::array<float, 4> coefficients;
  std::array<float, 2> centre{};
};

RgbGrids corrected(const RgbGrids& image, const Lens& lens) {
  const ImageSize size = {static_cast<size_t>(image[0].width()), static_cast<size_t>(image[0].height())};
  const PlaneStore store(3, size.width, size.height);
  for (size_t c = 0; c < 3; ++c) image[c].copyTo(store[c]);
  // A refused model makes value() throw, so the tests that use this need sound lenses.
  const LensModel model = LensModel::create(size, lens.centre, lens.coefficients).value();
  return readImage(LensCorrectionJob(model, PlaneSource(store[0], store[1], store[2])));
}

RgbGrids noiseImage(int width, int height) {
  const auto channel = [&](int c) {
    return Grid(width, height, [=](int x, int y) { return noiseAt(x, y, 65536, c); });
  };
  return {channel(0), channel(1), channel(2)};
}

// A pixel at a time, from a table of every scale.
class PlainLens {
 public:
  PlainLens(int width, int height, const Lens& lens)
      : width_(width),
        halfDiagonal_(std::hypot(width, height) / 2),
        cx_(static_cast<float>((lens.centre[0] + 0.5) * width)),
        cy_(static_cast<float>((lens.centre[1] + 0.5) * height)) {
    const auto [k4, k3, k2, given] = lens.coefficients;
    const double farthest =
        std::hypot((std::abs(lens.centre[0]) + 0.5) * width, (std::abs(lens.centre[1]) + 0.5) * height);
    // One entry per 2^-19 of the half diagonal, out to the corner farthest from the centre. For a
    // centre that is not in the middle that lies beyond 1.
    std::vector<double> percent(static_cast<size_t>(farthest / halfDiagonal_ * 0x1p19) + 1);
    for (size_t i = 0; i < percent.size(); ++i) {
      const double rho = static_cast<double>(i) * 0x1p-19;
      percent[i] = k2 * rho * rho + k3 * rho * rho * rho + k4 * rho * rho * rho * rho;
    }
    const int inscribed = static_cast<int>((std::min(width, height) >> 1) / halfDiagonal_ * 0x1p19);
    // Without a given norm, the largest distortion from the inscribed circle outwards is taken.
    // There the scale becomes exactly 1, and distortion nearer the centre has no say.
    const double norm = given != 0 ? given : *std::max_element(percent.begin() + inscribed, percent.end());
    for (const double d : percent) scales_.push_back(static_cast<int64_t>((d + 100) * (1 / (norm + 100)) * 0x1p25));
  }

  double sample(const Grid& image, const Tile& window, int x, int y) const {
    const int64_t scale = scaleAt(x, y);
    const auto position = [scale](int pixel, float centre) {
      // Counts from the centre in half pixels, with the low ten bits of the scale multiplied
      // apart. The result has 4096 steps to a pixel, and the 8 rounds the last shift. At scale
      // 2^25 the centre cancels out: pixel 7 gives 7 * 4096, which is why zero coefficients change
      // nothing.
      const int64_t twice = static_cast<int64_t>(2 * centre), d = 2 * pixel - twice;
      return std::max<int64_t>(twice * 32768 + 8 + (scale >> 10) * d + ((scale & 1023) * d >> 10), 0) >> 4;
    };
    const auto tap = [](int64_t at, int k, int64_t first, int64_t end) {
      // The position is clamped before the tap is added and again after. A pixel far outside thus
      // still reads the last columns: with an end of 100, position 120 gives taps 98, 99, 99, 99.
      return static_cast<int>(std::clamp(std::clamp(at >> 12, first, end - 1) + k, first, end - 1));
    };
    const auto weight = [](int64_t at, int k) {
      const double t = std::abs(static_cast<double>(at & 4095) / 4096 - k);
      // Cubic convolution with a = -0.75, in units of 2^-14. Halfway between pixels the weights
      // are -1536, 9728, 9728 and -1536, which add up to 16384.
      return std::trunc(16384 * (t <= 1 ? (1.25 * t - 2.25) * t * t + 1 : -0.75 * (((t - 5) * t + 8) * t - 4)));
    };
    const int64_t px = position(x, cx_), py = position(y, cy_);
    // Half of 16384, so the final division rounds to nearest; the row sums are floored without it.
    // Negative weights can overshoot, hence the clamp at the end.
    double sum = 8192;
    for (int j = -1; j <= 2; ++j) {
      double inRow = 0;
      for (int i = -1; i <= 2; ++i)
        inRow += weight(px, i) * image(tap(px, i, window.left, window.right), tap(py, j, window.top, window.bottom));
      sum += weight(py, j) * std::floor(inRow / 16384);
    }
    return std::clamp(std::floor(sum / 16384), 0.0, 65535.0);
  }

 private:
  int64_t scaleOf(int64_t index) const { return scales_[std::clamp<int64_t>(index, 0, std::ssize(scales_) - 1)]; }

  // Copies how the scale is found in groups of 13 columns, in float, because a double could pick
  // another table entry. An incomplete last group is exact: in a width of 530 that is columns 520
  // to 529.
  int64_t scaleAt(int x, int y) const {
    const auto across = [&](int column) { return static_cast<float>(column) - cx_; };
    const float dy = static_cast<float>(y) - cy_;
    const auto radius = [&](int column) { return std::sqrt(across(column) * across(column) + dy * dy); };
    const auto exact = [&](int column) {
      return scaleOf(static_cast<int64_t>(static_cast<float>(0x1p19 / halfDiagonal_) * radius(column)));
    };
    const int first = x / 13 * 13;
    if (first + 13 > width_) return exact(x);
    // Near the centre the radius bends too much to be stepped, so even places in the group are
    // exact and odd ones take the mean of their neighbours.
    if (radius(first) <= 100) return (x - first) % 2 ? (exact(x - 1) + exact(x + 1)) >> 1 : exact(x);
    const auto unit = static_cast<float>(0x1p30 / halfDiagonal_);
    const auto step = static_cast<int64_t>(unit * std::abs(across(first)) / radius(first));
    auto r = static_cast<int64_t>(unit * radius(first));
    // Farther out the radius moves by a fixed step, the slope at the group's first column, and
    // turns from falling to rising at the centre column. It counts in 2^-30 of the half diagonal;
    // the shift by 11 brings it to the table's 2^-19.
    for (int column = first + 1; column <= x; ++column) r += across(column) > 0 ? step : -step;
    return scaleOf(r >> 11);
  }

  int width_;
  double halfDiagonal_;
  float cx_, cy_;
  std::vector<int64_t> scales_;
};

TEST(LensCorrection, ZeroCoefficientsAreTheExactIdentity) {
  for (const auto& [width, height] : {std::pair{1, 1}, {12, 3}, {521, 131}}) {
    const RgbGrids image = noiseImage(width, height);
    for (const std::array<float, 2>& centre : {std::array{0.0f, 0.0f}, {0.13f, -0.31f}, {-0.9f, 40.0f}})
      EXPECT_EQ(largestDifference(corrected(image, {{}, centre}), image), 0) << width << ", " << centre[0];
  }
}

TEST(LensCorrection, MatchesAPlainModelExactly) {
  const Lens lenses[] = {
      {{0, 0, -8, 0}},
      {{-30, 10, 16, 0}, {0.07f, -0.11f}},  // Its largest distortion lies between the edge and the corner.
      {{0, -12, 9, 0}, {-0.6f, 0.2f}},      // The centre is outside.
      {{5, 3, 10, -6}},                     // Reaches past every edge.
      {{0, 0, 0, 150}},                     // Magnifies 2.5 times.
      {{-60, 0, 10, 0}},                    // Folds back, so pixels lie beyond the window.
  };
  const RgbGrids image = noiseImage(530, 140);
  for (const Lens& lens : lenses) {
    const PlainLens plain(530, 140, lens);
    // The model clamps to the window the library chose, so it does not test the window itself; the
    // next test does.
    const Tile window = LensModel::create({530, 140}, lens.centre, lens.coefficients).value().window;
    RgbGrids expected;
    for (size_t c = 0; c < 3; ++c)
      expected[c] = Grid(530, 140, [&](int x, int y) { return plain.sample(image[c], window, x, y); });
    forEachSimdTarget([&](const char* target) {
      EXPECT_EQ(largestDifference(corrected(image, lens), expected), 0) << target << ", lens " << &lens - lenses;
    });
  }
}

TEST(LensCorrection, TheWindowIsWhatTheEdgesShowAndAMargin) {
  // At half scale the picture shows columns 50..150 and rows 25..75.
  const Tile window = LensModel::create({200, 100}, {0, 0}, {0, 0, 0, 100}).value().window;
  // Column 0 reads 100 - 100 / 2 = 50, with its first tap at 49. Column 199 reads 149.5, with its
  // last tap at 151. The right end is exclusive, so 48 and 153 leave one column spare on either
  // side.
  EXPECT_EQ(std::tuple(window.left, window.top, window.right, window.bottom), std::tuple(48, 23, 153, 78));
}

TEST(LensCorrection, StraightensADotGrid) {
  constexpr int kWidth = 960, kHeight = 540, kPitch = 60;
  const Lens lens = {{2, -1, -9, -1.5f}, {0.03f, -0.02f}};
  const double cx = 0.53 * kWidth, cy = 0.48 * kHeight;
  Grid recorded(kWidth, kHeight, [](int, int) { return 0; });
  const auto forEachDot = [](const std::function<void(int x, int y)>& visit) {
    for (int y = kPitch / 2; y < kHeight; y += kPitch)
      for (int x = kPitch / 2; x < kWidth; x += kPitch) visit(x, y);
  };
  forEachDot([&](int x, int y) {
    const double r = std::hypot(x - cx, y - cy) / std::hypot(kWidth / 2, kHeight / 2);
    // The lens above written out: a norm of -1.5 makes the divisor 98.5. Dots are drawn where the
    // correction will look for them, so it should bring them back to an even grid.
    const double scale = (100 + r * r * (2 * r * r - r - 9)) / 98.5;
    const double dotX = cx + (x - cx) * scale, dotY = cy + (y - cy) * scale;
    for (int i = 0; i < 21 * 21; ++i) {
      const int u = static_cast<int>(dotX) + i % 21 - 10, v = static_cast<int>(dotY) + i / 21 - 10;
      recorded(u, v) = 50000 * std::exp(-std::pow(std::hypot(u - dotX, v - dotY) / 3, 2));
    }
  });

  const Grid result = corrected({recorded, recorded, recorded}, lens)[1];
  forEachDot([&](int x, int y) {
    double mass = 0, right = 0, down = 0;
    for (int i = 0; i < 21 * 21; ++i) {
      const int dx = i % 21 - 10, dy = i / 21 - 10;
      const double value = result(x + dx, y + dy);
      mass += value, right += dx * value, down += dy * value;
    }
    // The centre of mass around the grid point must lie within a quarter of a pixel of it.
    EXPECT_LT(std::hypot(right, down) / mass, 0.25) << x << ", " << y;
  });
}

TEST(LensCorrection, RefusesModelsThatMakeNoSense) {
  // A norm of -100 would divide by 0. The lens with 500 and -500 has no distortion at radius 0 and
  // 1, but at a squared radius of 0.5 it has 125 - 250 = -125 per cent, which makes the scale
  // negative.
  const Lens lenses[] = {
      {{NAN, 0, 0, 0}},          {{0, INFINITY, 0, 0}}, {{0, 0, 0, NAN}},    {{0, 0, 1, 0}, {NAN, 0}},
      {{0, 0, 0, 0}, {0, 1e9f}}, {{0, 0, 0, -100}},     {{0, 0, 0, -75.1f}}, {{0, 0, -101, 0}},
      {{3e38f, -3e38f, 0, 1}},   {{500, 0, -500, 1}},  // Sound at the centre and the corners only.
      {{0, 0, 0, 300}, {3, 0}},                        // Shows nothing of the picture.
  };
  for (const Lens& lens : lenses)
    EXPECT_FALSE(LensModel::create({64, 48}, lens.centre, lens.coefficients)) << &lens - lenses;
}

}  // namespace
}  // namespace k7z::test
