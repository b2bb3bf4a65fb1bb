/*
 * Works out in doubles what the demosaic, half-size and damping code should give, so that tests
 * can compare against it. modelDemosaic builds whole planes in turn: a mirrored mosaic, row and
 * column activity, a rough green, a refined green, then red and blue from their ratios to that
 * green. A stage reads neighbours in the planes before it, so borders shrink from 8 pixels to 2
 * and the order is fixed. modelDarkDamping can follow either reconstruction.
 */
#include "demosaic_model.h"

#include <cmath>

namespace k7z::test {
namespace {

constexpr double kE = 0.0001;

bool isGreen(int x, int y) { return (x + y) % 2 == 0; }

// Each plane is mirrored on its own.
int mirrored(int position, int size) {
  // Reflects pairs of positions and keeps the parity, so a sample keeps its colour: with size 6,
  // -1 gives 3 and 6 gives 2. The clamp serves planes smaller than the border.
  const int quad = position >> 1, last = size / 2 - 1;
  return 2 * std::clamp(quad < 0 ? -quad : quad > last ? 2 * last - quad : quad, 0, last) + (position & 1);
}

// Grows with change along the row, or along the column if vertical. The 9x9 window is stored with
// b running along that direction, so the same formulas serve both.
double activity(const Grid& mosaic, int x, int y, bool vertical) {
  double m[9][9], sums[3] = {}, counts[3] = {};
  // Adding 8 where the window subtracts 4 keeps the parity, and the coordinates stay non-negative.
  const auto channel = [&](int a, int b) {
    return vertical ? channelOfSite(x + a + 8, y + b + 8) : channelOfSite(x + b + 8, y + a + 8);
  };
  for (int i = 0; i < 81; ++i) {
    const int a = i / 9, b = i % 9;
    m[a][b] = vertical ? mosaic(x - 4 + a, y - 4 + b) : mosaic(x - 4 + b, y - 4 + a);
    sums[channel(a, b)] += m[a][b];
    counts[channel(a, b)] += 1;
  }
  for (int i = 0; i < 81; ++i) {
    const int c = channel(i / 9, i % 9);
    // Scales a channel to the green mean: a mean of 200 against 100 halves its samples. Zero sums
    // are left out, as they would end in a division by zero.
    if (sums[1] > 0 && sums[c] > 0) m[i / 9][i % 9] /= (sums[c] / counts[c]) / (sums[1] / counts[1]);
  }
  const auto line = [&](int a) {
    // Adjacent differences are added in pairs below, so a plain alternation of two colours
    // cancels: 10, 20, 10, 20 gives 10 and -10.
    const auto d = [&](int k) { return m[a][k] - (m[a][k - 1] + m[a][k + 1]) / 2; };
    return (std::abs(d(2) + d(3)) + 2 * std::abs(d(3) + d(4)) + 2 * std::abs(d(4) + d(5)) + std::abs(d(5) + d(6))) / 6;
  };
  return std::abs(m[4][3] - m[4][5]) + line(3) + 2 * line(4) + line(5);
}

double roughGreen(const Grid& m, const Grid& h, const Grid& v, int x, int y) {
  const auto estimate = [&](int dx, int dy) {
    return m(x + dx, y + dy) + (m(x, y) - m(x + 2 * dx, y + 2 * dy)) / 2 +
           (m(x - dx, y - dy) - 2 * m(x + dx, y + dy) + m(x + 3 * dx, y + 3 * dy)) / 8;
  };
  const double ratio = (h(x - 1, y) + h(x + 1, y)) / (v(x, y - 1) + v(x, y + 1) + kE);
  // 0.5882 is 1 / 1.7, so at most one direction is dropped and the weights can't sum to zero.
  const double useRow = ratio > 1.7 ? 0 : 1, useColumn = ratio < 0.5882 ? 0 : 1;
  const double east = useRow / (h(x - 1, y) + kE), west = useRow / (h(x + 1, y) + kE);
  const double north = useColumn / (v(x, y - 1) + kE), south = useColumn / (v(x, y + 1) + kE);
  const double green =
      (east * estimate(1, 0) + west * estimate(-1, 0) + north * estimate(0, -1) + south * estimate(0, 1)) /
      (east + west + north + south);
  double least = 65535, most = 0;
  // Odd steps through a 5x5 window visit the 12 greens around a red or blue site.
  for (int i = 1; i < 25; i += 2) {
    least = std::min(least, m(x + i % 5 - 2, y + i / 5 - 2));
    most = std::max(most, m(x + i % 5 - 2, y + i / 5 - 2));
  }
  return std::floor(std::clamp(green, least, most) + 0.5);
}

double refinedGreen(const Grid& g, int x, int y) {
  using std::abs;
  const double nw = g(x - 1, y - 1), n = g(x, y - 1), ne = g(x + 1, y - 1), w = g(x - 1, y), z = g(x, y),
               e = g(x + 1, y), sw = g(x - 1, y + 1), s = g(x, y + 1), se = g(x + 1, y + 1);
  const auto [least, most] = std::minmax({nw, n, ne, w, z, e, sw, s, se});
  // 0 in the middle of the local range and 1 at either end: in a range of 100 to 200, 150 gives 0,
  // 175 gives 0.25 and 200 gives 1. An extreme sample is thus replaced by the mean of the chosen
  // pair.
  const double q = most == least ? 0 : std::pow(2 * ((z - least) / (most - least) - 0.5), 2);
  const double dh = abs(n - nw) + abs(n - ne) + abs(z - w) + abs(z - e) + abs(s - sw) + abs(s - se);
  const double dv = abs(w - nw) + abs(z - n) + abs(e - ne) + abs(z - s) + abs(w - sw) + abs(e - se);
  const double d1 = abs(n - e) + abs(z - nw) + abs(s - w) + abs(z - se);
  const double d2 = abs(w - n) + abs(z - ne) + abs(s - e) + abs(z - sw);
  const double ih = abs(z - w) + abs(z - e), iv = abs(z - n) + abs(z - s);
  const double i1 = abs(z - nw) + abs(z - se), i2 = abs(z - ne) + abs(z - sw);
  const double straight = dh < dv ? ih : dh > dv ? iv : std::min(ih, iv);
  const double slanted = d1 < d2 ? i1 : d1 > d2 ? i2 : std::min(i1, i2);
  const double pair = slanted < straight ? (d1 < d2 ? nw + se : ne + sw) : (dh < dv ? w + e : n + s);
  return std::floor((1 - q) * z + q * std::floor(pair / 2) + 1e-9);
}

struct Neighbour {
  int x, y;
  double activity;
};

double ratioBlend(const Grid& color, const Grid& green, int x, int y, const std::array<Neighbour, 4>& neighbours) {
  double weights = 0, mean = 0, byRatio = 0, colors = 0, greens = 0;
  for (const Neighbour& k : neighbours) {
    const double weight = 1 / (k.activity + kE);
    weights += weight;
    mean += weight * color(k.x, k.y);
    byRatio += weight * color(k.x, k.y) * green(x, y) / (green(k.x, k.y) + kE);
    colors += color(k.x, k.y);
    greens += green(k.x, k.y);
  }
  // Near 10000 when the ratio estimate and the green are the same share of their neighbours' sums,
  // and small when they differ. The plain mean has a fixed weight of 64 against it.
  const double trust = 1 / (std::abs(byRatio / weights / (colors + kE) - green(x, y) / (greens + kE)) + kE);
  return std::floor(std::min((64 * mean + trust * byRatio) / weights / (trust + 64), 65535.0));
}

}  // namespace

RgbGrids modelDemosaic(const Grid& mosaic) {
  const int width = mosaic.width(), height = mosaic.height();
  const auto plane = [&](int border, const Grid::Function& value) { return Grid(width, height, value, border); };
  const auto within = [&](int x, int y, int border) {
    return x >= -border && y >= -border && x < width + border && y < height + border;
  };

  const Grid m = plane(8, [&](int x, int y) { return mosaic(mirrored(x, width), mirrored(y, height)); });
  // Zero in the outermost ring, where the 9x9 window would reach past the mosaic's border of 8.
  const Grid h = plane(5, [&](int x, int y) { return within(x, y, 4) ? activity(m, x, y, false) : 0; });
  const Grid v = plane(5, [&](int x, int y) { return within(x, y, 4) ? activity(m, x, y, true) : 0; });
  const Grid rough = plane(4, [&](int x, int y) { return isGreen(x, y) ? m(x, y) : roughGreen(m, h, v, x, y); });
  const Grid green = plane(3, [&](int x, int y) { return isGreen(x, y) ? m(x, y) : refinedGreen(rough, x, y); });

  // For the colour whose sites are in the rows of the given parity.
  const auto color = [&](int row) {
    // Fills the sites of the opposite colour from four diagonal samples. Greens take the sample of
    // their 2x2 block, which is what remains in the result outside the picture.
    const Grid diagonal = plane(2, [&](int x, int y) {
      if (isGreen(x, y) || (y & 1) == row) return m((x & ~1) + 1 - row, (y & ~1) + row);
      const auto corner = [&](int dx, int dy) { return Neighbour{x + dx, y + dy, v(x, y + dy) + h(x + dx, y)}; };
      return ratioBlend(m, green, x, y, {corner(-1, -1), corner(1, -1), corner(-1, 1), corner(1, 1)});
    });
    return plane(2, [&](int x, int y) {
      // Two of the four neighbours are this colour's own samples and two come from the diagonal
      // pass, so that plane must be complete first.
      if (!isGreen(x, y) || !within(x, y, 0)) return diagonal(x, y);
      return ratioBlend(
          diagonal, green, x, y,
          {{{x, y - 1, v(x, y - 1)}, {x, y + 1, v(x, y + 1)}, {x - 1, y, h(x - 1, y)}, {x + 1, y, h(x + 1, y)}}});
    });
  };
  return {color(0), green, color(1)};
}

RgbGrids modelHalfSize(const Grid& mosaic) {
  const auto plane = [&](const Grid::Function& value) { return Grid(mosaic.width() / 2, mosaic.height() / 2, value); };
  const Grid r = plane([&](int x, int y) { return mosaic(2 * x + 1, 2 * y); });
  const Grid b = plane([&](int x, int y) { return mosaic(2 * x, 2 * y + 1); });
  const auto shifted = [&](const Grid& c, int dx, int dy) {
    return plane([&](int x, int y) {
      // Before rounding, the block's own sample weighs 13/16 and three neighbours 1/16 each. This
      // moves red left and down, and blue right and up, towards the middle of the block.
      const double block = c(x, y) + c.clamped(x + dx, y) + c.clamped(x, y + dy) + c.clamped(x + dx, y + dy);
      return std::floor(0.75 * c(x, y) + 0.25 * std::floor(block / 4));
    });
  };
  return {shifted(r, -1, 1),
          plane([&](int x, int y) { return std::floor((mosaic(2 * x, 2 * y) + mosaic(2 * x + 1, 2 * y + 1)) / 2); }),
          shifted(b, 1, -1)};
}

RgbGrids modelDarkDamping(const RgbGrids& image, double darkFloor, int untouched) {
  constexpr double kKernel[5][5] = {
      {1, 4, 7, 4, 1}, {4, 16, 26, 16, 4}, {7, 26, 41, 26, 7}, {4, 16, 26, 16, 4}, {1, 4, 7, 4, 1}};
  const auto brightness = [&](int x, int y) {
    double squares = 0, sum = kE;
    for (const Grid& channel : image) {
      squares += std::pow(std::max(channel(x, y), darkFloor), 2);
      sum += std::max(channel(x, y), darkFloor);
    }
    return squares / sum;
  };
  RgbGrids result = image;
  for (int y = untouched; y < image[0].height() - untouched; ++y) {
    for (int x = untouched; x < image[0].width() - untouched; ++x) {
      double level = -darkFloor;
      // The kernel sums to 273. Samples come from image, not result, so the visiting order has no
      // effect. With untouched at 0, the image needs a border of 2.
      for (int i = 0; i < 25; ++i) level += kKernel[i / 5][i % 5] * brightness(x + i % 5 - 2, y + i / 5 - 2) / 273;
      // A level 3 above the floor keeps 0.55 of the sample, and 6 or more keeps all of it.
      const double keep = level < 0 ? 0.1 : 0.1 + 0.9 * std::min(level / 6, 1.0);
      const double r = image[0](x, y), g = image[1](x, y), b = image[2](x, y);
      // Picks the larger of red and blue, provided that it exceeds green; other pixels stay as
      // they are.
      const int target = r > g && r >= b ? 0 : b > g ? 2 : -1;
      if (target >= 0)
        result[target](x, y) = std::floor(keep * image[target](x, y) + (1 - keep) * brightness(x, y) + 0.5);
    }
  }
  return result;
}

}  // namespace k7z::test
