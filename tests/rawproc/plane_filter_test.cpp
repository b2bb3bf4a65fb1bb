/*
 * Compares the two plane filters with a plain model in double arithmetic. In the model,
 * linePassModel averages along one direction, rangeModel runs it over rows and then over columns,
 * and Model chains such passes in place over four planes and two energy maps. The real filters run
 * on each SIMD target with the same scene, and the planes they leave are set against the model's.
 * The second test needs no model: it asks for exact flat fields and a measured drop in noise.
 */
#include "rawproc/corrections/plane_filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "grid.h"
#include "rawproc/filters/range_filter.h"
#include "support/simd_targets.h"

namespace k7z::test {
namespace {

// Where the weights come from: kSelf compares samples of the filtered plane, kGuided those of the
// guide, and kDual picks between a mean weighed by both planes and one weighed by the plane's own
// samples.
enum class Rule { kSelf, kGuided, kDual };

// A float is what gets truncated.
double toCode(double value) { return std::floor(std::clamp(static_cast<float>(value), 0.0f, 65535.0f)); }

// Only data is averaged; guide merely steers the weights. The reach is sigma + 1 cut to a whole
// number, so a sigma of 2 takes 7 taps and one of 7 takes 17.
Grid linePassModel(Rule rule, const RangeFilter& filter, const Grid& data, const Grid& guide, bool rows) {
  const int reach = static_cast<int>(filter.sigma + 1);
  const auto filtered = [&](int x, int y) {
    const auto tap = [&](const Grid& grid, int k) {
      const int i = (rows ? x : y) + k, last = (rows ? grid.width() : grid.height()) - 1;
      // Mirrors once, without repeating the edge sample: -1 becomes 1. In a plane of two samples
      // -3 becomes 3, still outside, so the lookup below goes through clamped().
      const int mirrored = i < 0 ? -i : i > last ? 2 * last - i : i;
      return rows ? grid.clamped(mirrored, y) : grid.clamped(x, mirrored);
    };
    double evenness = 0;
    const auto mean = [&](double dataShare, double guideShare, double threshold) {
      double sum = 0, total = 0;
      for (int k = -reach; k <= reach; ++k) {
        // The centre tap has step 0 and so weight 1, which keeps total above 0. With both shares 0
        // each tap counts as alike, and a plain Gaussian is left.
        const double step = dataShare * (tap(data, k) - data(x, y)) + guideShare * (tap(guide, k) - guide(x, y));
        const double alike = 1 - std::min(1.0, std::abs(step) / threshold);
        const double weight = alike * std::exp(-k * k / (2.0 * filter.sigma * filter.sigma));
        sum += weight * tap(data, k), total += weight, evenness += alike / (2 * reach + 1);
      }
      return sum / total;
    };
    if (rule == Rule::kSelf) return mean(1, 0, filter.rangeThreshold);
    if (rule == Rule::kGuided) {
      const double guided = mean(0, 1, filter.rangeThreshold);
      // By now evenness is the mean likeness of the taps, from the one call above. Across an edge
      // of the guide it is low, and the sample stays nearer to its own value.
      return (1 - evenness) * data(x, y) + evenness * guided;
    }
    const double colour = mean(2, 1, filter.rangeThreshold), own = mean(1, 0, filter.dataThreshold);
    const double gaussian = mean(0, 0, 1);
    if (!rows) return std::min(colour, own);
    return std::abs(colour - gaussian) < std::abs(own - gaussian) ? colour : own;
  };
  return {data.width(), data.height(), [&](int x, int y) { return toCode(filtered(x, y)); }};
}

Grid rangeModel(Rule rule, const RangeFilter& filter, const Grid& data, const Grid& guide) {
  // The second pass reads the first one's truncated codes, and kDual treats the two directions
  // differently, so swapping them changes the result.
  return linePassModel(rule, filter, linePassModel(rule, filter, data, guide, true), guide, false);
}

// `value` inside the margin, and `outside` on it.
Grid withinMargin(const Grid& outside, int margin, const Grid::Function& value) {
  return {outside.width(), outside.height(), [&](int x, int y) {
            const bool inside = std::min({x, y, outside.width() - 1 - x, outside.height() - 1 - y}) >= margin;
            return inside ? value(x, y) : outside(x, y);
          }};
}

// Sums the squared changes of 1-2-1 sums towards the four neighbours. A flat area gives 0; a step
// of 1024 codes from one row to the next already gives the top, as (4 * 1024 / 65535)^2 * 256 is
// about 1.
Grid energyModel(const Grid& g) {
  return withinMargin(g, 1, [&](int x, int y) {
    const auto across = [&](int row) { return g(x - 1, row) + 2 * g(x, row) + g(x + 1, row); };
    const auto down = [&](int column) { return g(column, y - 1) + 2 * g(column, y) + g(column, y + 1); };
    double sum = 0;
    for (const int d : {-1, 1})
      sum += std::pow((across(y + d) - across(y)) / 65535, 2) + std::pow((down(x + d) - down(x)) / 65535, 2);
    return toCode(256 * sum * 65535);
  });
}

struct Model {
  explicit Model(const BayerPlanes& planes) : r(planes.r), g1(planes.g1), b(planes.b), g2(planes.g2) {}

  void equaliseGreens() {
    map1 = energyModel(g1), map2 = energyModel(g2);
    const auto equalised = [&](const Grid& g) {
      return withinMargin(g, 1, [&](int x, int y) {
        // Without energy both greens become their mean, so 1000 and 1010 both give 1005; at full
        // energy each keeps its value. The larger map decides for both.
        const double s = std::max(map1(x, y), map2(x, y)) / 65535;
        return toCode(s * g(x, y) + (1 - s) * (g1(x, y) + g2(x, y)) / 2);
      });
    };
    // The lambda reads g1 and g2 by reference, so both results have to exist before either plane
    // is replaced.
    std::tie(g1, g2) = std::pair(equalised(g1), equalised(g2));
  }

  void twoStage() {
    equaliseGreens();
    r = rangeModel(Rule::kDual, {7, 4, 256}, rangeModel(Rule::kGuided, {5, 64}, r, g1), g1);
    b = rangeModel(Rule::kDual, {7, 4, 256}, rangeModel(Rule::kGuided, {5, 64}, b, g2), g2);
  }

  Grid rebuilt(const Grid& colour, bool red) const {
    const auto around = [red](const Grid& one, const Grid& two, int x, int y) {
      // The four greens that touch this site: for red, left and right in one plane, above and
      // below in the other; for blue the other way round.
      return (one(x, y) + two(x, y) + (red ? one(x + 1, y) + two(x, y - 1) : one(x, y + 1) + two(x - 1, y))) / 4;
    };
    const Grid s1 = rangeModel(Rule::kSelf, {2, 2048}, g1, g1), s2 = rangeModel(Rule::kSelf, {2, 2048}, g2, g2);
    const Grid smooth = rangeModel(Rule::kSelf, {3, 1536}, colour, colour);
    const Grid ratio = withinMargin(
        colour, 1, [&](int x, int y) { return around(s1, s2, x, y) > 0 ? smooth(x, y) / around(s1, s2, x, y) : 1; });
    // Two samples in, since the ratio is formed one sample in and its eight neighbours are read
    // here.
    return withinMargin(colour, 2, [&](int x, int y) {
      const double nw = ratio(x - 1, y - 1), n = ratio(x, y - 1), ne = ratio(x + 1, y - 1), w = ratio(x - 1, y);
      const double e = ratio(x + 1, y), sw = ratio(x - 1, y + 1), s = ratio(x, y + 1), se = ratio(x + 1, y + 1);
      const double m =
          std::max({std::abs(e + s + 2 * se - 2 * nw - n - w), std::abs(nw + 2 * n + ne - 3 * sw - s),
                    std::abs(ne + 2 * e + se - nw - 2 * w - sw), std::abs(n + 2 * ne + e - w - 2 * s - se)});
      const double u = std::min(1.0, 8000 * m / 65535), own = colour(x, y);
      const double v = u * own + (1 - u) * ratio(x, y) * around(g1, g2, x, y), k = 8 * v / 65535;
      const double z = std::pow(around(map1, map2, x, y) / 65535, 4);
      // The blend equals v + k * z * (own - v), so where the maps are 0 the rebuilt value stands.
      // The 0.5 turns the truncation of toCode into rounding.
      return toCode(v * (1 - k) + k * (z * own + (1 - z) * v) + 0.5);
    });
  }

  void threeStage() {
    equaliseGreens();
    r = rebuilt(r, true), b = rebuilt(b, false);
  }

  Grid r, g1, b, g2, map1, map2;
};

// The patches of noisyMosaic with a tenth of their contrast below, where the thresholds of the guided passes bite.
Grid filterScene(int width, int height) {
  const Grid patches = noisyMosaic(width, height);
  return {width, height, [&](int x, int y) {
            return y % 120 < 60 ? patches(x, y) : std::floor(20000 + patches(x, y) / 100 + noiseAt(x, y, 24));
          }};
}

// The largest size has seams between tiles both ways; the small ones are narrower than the kernels.
TEST(PlaneFilter, MatchesAPlainModel) {
  for (const auto& [width, height] : {std::pair{1030, 276}, {2, 2}, {6, 40}, {38, 4}, {10, 10}, {18, 14}}) {
    const Grid scene = filterScene(width, height);
    for (const bool threeStage : {false, true}) {
      Model model(StoredMosaic(scene).planes());
      threeStage ? model.threeStage() : model.twoStage();
      forEachSimdTarget([&, w = width](const char* target) {
        SCOPED_TRACE(testing::Message() << target << ", width " << w << ", three stages " << threeStage);
        const StoredMosaic stored(scene);
        (threeStage ? filterPlanesThreeStage : filterPlanesTwoStage)(stored.planes());
        const Model result(stored.planes());
        for (const auto plane : {&Model::g1, &Model::g2}) EXPECT_LE(largestDifference(result.*plane, model.*plane), 1);
        // A truncation that rounding tips the other way may change a later choice between two means.
        for (const auto plane : {&Model::r, &Model::b}) {
          EXPECT_LE(shareBeyond(result.*plane, model.*plane, 0), 0.02);
          EXPECT_LE(shareBeyond(result.*plane, model.*plane, 2), 0.0002);
        }
      });
    }
  }
}

TEST(PlaneFilter, KeepsAFlatFieldAndLowersNoise) {
  const auto noiseOf = [](const Grid& mosaic, const Grid& clean, int channel) {
    double squares = 0;
    for (int y = 0; y < mosaic.height(); ++y) {
      for (int x = 0; x < mosaic.width(); ++x)
        if (channelOfSite(x, y) == channel) squares += std::pow(mosaic(x, y) - clean(x, y), 2);
    }
    return std::sqrt(squares);
  };
  for (const auto filter : {filterPlanesTwoStage, filterPlanesThreeStage}) {
    const auto filtered = [&](const Grid& mosaic) {
      const StoredMosaic stored(mosaic);
      filter(stored.planes());
      return stored.mosaic();
    };
    Grid flat;
    for (const std::array<double, 3>& color :
         {std::array{0.0, 0.0, 0.0}, {65535, 65535, 65535}, {7001, 21003, 13007}}) {
      flat = Grid(200, 160, [&](int x, int y) { return color[channelOfSite(x, y)]; });
      EXPECT_EQ(largestDifference(filtered(flat), flat), 0) << color[0];
    }
    const Grid noisy(200, 160, [&](int x, int y) { return flat(x, y) + noiseAt(x, y, 61) - 30; });
    const Grid result = filtered(noisy);
    // Averaging two independent greens leaves about 0.71 of their noise, hence the looser 0.75 for
    // green.
    for (const int c : {0, 1, 2}) EXPECT_LT(noiseOf(result, flat, c), (c == 1 ? 0.75 : 0.5) * noiseOf(noisy, flat, c));
  }
}

}  // namespace
}  // namespace k7z::test
