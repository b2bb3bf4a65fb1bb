/*
 * Gathers colour from the rims of clipped areas and spreads it over the whole image. The
 * constructor does all the work: collectBorders adds up rim pixels per grid cell, then
 * blurAndStretch blurs the grid and widens its rows to the image's width. Interpolation between
 * grid rows is left to the caller, to whom row() hands the two nearest rows and a share.
 */
#include "rawproc/highlights/border_colors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rawproc/planes/plane_store.h"
#include "runtime/job_engine.h"

namespace k7z {
namespace {

// collectBorders looks one pixel each way without checking bounds, so this must be at least 1.
constexpr size_t kUnsampledEdge = 2;

// What lies further off cannot show, and would be summed in slow subnormal numbers.
constexpr float kLeastWeight = 1e-20f;

// Calls visit(position) for every second position of one cell.
template <typename Visit>
void sampleCell(size_t cell, size_t cellSize, size_t length, const Visit& visit) {
  for (size_t i = std::max(cell * cellSize, kUnsampledEdge); i < (cell + 1) * cellSize && i + kUnsampledEdge < length;
       i += 2)
    visit(i);
}

// The weighted sum of the values around `centre`, which are `step` apart.
Vec3 blurAt(const Vec3* values, size_t count, size_t step, size_t centre, const std::vector<float>& weights) {
  // Neighbours off the grid are left out, so sums near its edges come out lower. That is harmless
  // while only ratios between channels count. The min keeps the unsigned start from wrapping below
  // 0.
  Vec3 sum;
  const size_t reach = weights.size() - 1;
  for (size_t i = centre - std::min(centre, reach); i < count && i <= centre + reach; ++i)
    sum = sum + values[i * step] * weights[i < centre ? centre - i : i - centre];
  return sum;
}

}  // namespace

// The width must be at least kColumns, or the cell size is 0 and divides the next sizes. Each
// member is built from those before it, so their order matters. An image of 4000x3000 has cells of
// 31 pixels and a grid of 130x97, the added row and column taking the remainder. Each job writes
// only its own grid row of `sums`, so no lock is needed.
BorderColors::BorderColors(const RgbPlanes& samples, SampleForm form, Plane<const uint8_t> clipped)
    : size_(sizeOf(clipped)),
      cellSize_(size_.width / kColumns),
      grid_{size_.width / cellSize_ + 1, size_.height / cellSize_ + 1},
      rows_({size_.width, grid_.height}) {
  std::vector<Vec3> sums(grid_.width * grid_.height);
  forEachItem(grid_.height, [&](size_t y) { collectBorders(y, samples, form, clipped, &sums[y * grid_.width]); });
  blurAndStretch(sums);
}

BorderColors::Row BorderColors::row(const RowSpan& span) const {
  const Between place = locate(span.y, grid_.height);
  Row row{.share = place.share};
  for (size_t c = 0; c < 3; ++c) {
    row.above[c] = rows_[c].row(place.first) + span.x;
    row.below[c] = rows_[c].row(place.second) + span.x;
  }
  return row;
}

// A cell's value belongs to its middle, hence the 0.5. With cells of 31, pixel 62 lies at 1.5,
// halfway between entries 1 and 2. Pixels before the first middle use entry 0 alone, and beyond
// the last entry both places are the same.
BorderColors::Between BorderColors::locate(size_t pixel, size_t gridLength) const {
  const float position = std::max(0.0f, static_cast<float>(pixel) / static_cast<float>(cellSize_) - 0.5f);
  const size_t first = truncateInto<size_t>(position, 0, gridLength - 1);
  return {first, std::min(first + 1, gridLength - 1), position - static_cast<float>(first)};
}

void BorderColors::collectBorders(size_t gridRow, const RgbPlanes& samples, SampleForm form,
                                  Plane<const uint8_t> clipped, Vec3* sums) const {
  RgbRow pixel;
  sampleCell(gridRow, cellSize_, size_.height, [&](size_t y) {
    const uint8_t* const flags[] = {clipped.row(y - 1), clipped.row(y), clipped.row(y + 1)};
    // A cheap way out for rows with nothing clipped on them or next to them.
    if (std::ranges::none_of(flags, [&](const uint8_t* row) { return std::memchr(row, 1, size_.width); })) return;
    const auto columnIsClipped = [&](size_t x) { return flags[0][x] | flags[1][x] | flags[2][x]; };
    for (size_t cell = 0; cell < grid_.width; ++cell) {
      sampleCell(cell, cellSize_, size_.width, [&](size_t x) {
        // Keeps a pixel that is not clipped itself but has a clipped one among its eight
        // neighbours.
        if (flags[1][x] || !(columnIsClipped(x - 1) | columnIsClipped(x) | columnIsClipped(x + 1))) return;
        linearizeRow(rowOf(samples, {x, y, 1}), form, pixel);
        sums[cell] = sums[cell] + Vec3{pixel[0][0], pixel[1][0], pixel[2][0]};
      });
    }
  });
}

// By distance in cells. They are not normalised.
std::vector<float> BorderColors::blurWeights() const {
  // An eighth of the grid's diagonal. For a grid of 130x97 it is about 20.3, and the weights end
  // at distance 30, as exp(-31 * 31 / 20.3) falls below the limit.
  const float width = std::sqrt(static_cast<float>(grid_.width * grid_.width + grid_.height * grid_.height) / 4) / 4;
  std::vector<float> weights;
  for (float weight = 1; weight >= kLeastWeight;) {
    weights.push_back(weight);
    weight = std::exp(-static_cast<float>(weights.size() * weights.size()) / width);
  }
  return weights;
}

// The blur is separable: each job sums down the columns for its grid row, then along that row.
// `sums` is only read, so jobs do not disturb each other.
void BorderColors::blurAndStretch(const std::vector<Vec3>& sums) {
  const std::vector<float> weights = blurWeights();
  std::vector<Between> places(size_.width);
  for (size_t x = 0; x < size_.width; ++x) places[x] = locate(x, grid_.width);

  forEachItem(grid_.height, [&](size_t y) {
    std::array<Vec3, 2 * kColumns> columns, blurred;  // The grid is widest where the cells are single pixels.
    for (size_t x = 0; x < grid_.width; ++x) columns[x] = blurAt(&sums[x], grid_.height, grid_.width, y, weights);
    for (size_t x = 0; x < grid_.width; ++x) blurred[x] = blurAt(columns.data(), grid_.width, 1, x, weights);
    for (size_t x = 0; x < size_.width; ++x) {
      const auto [first, second, share] = places[x];
      const Vec3 sum = blurred[first] * (1 - share) + blurred[second] * share;
      for (size_t c = 0; c < 3; ++c) rows_[c].row(y)[x] = sum[c];
    }
  });
}

}  // namespace k7z
