/*
 * Halves both images and the mask again and again, then blends from the coarsest level towards the
 * finest. Each level weighs its own band of the difference between the images by its mask and adds
 * the enlarged change of the level below it in size. The constructor does this in place for the
 * reduced levels, whose planes then hold changes and differences instead of images. readTile
 * repeats the step at full size, reading the inputs and the first reduced level without altering
 * them.
 */
#include "rawproc/dual/pyramid_blend.h"

#include <hwy/cache_control.h>

#include <algorithm>
#include <bit>

#include "rawproc/planes/plane_store.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/dual/pyramid_blend.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

using Level = PyramidBlend::Level;

HWY_INLINE Floats load(const float* from) { return loadFloats(from); }
HWY_INLINE Floats load(const uint16_t* from) { return toFloats(loadSamples(from)); }

template <typename Sample>
HWY_INLINE const Sample* nearestRow(const Plane<Sample>& plane, size_t y, ptrdiff_t offset) {
  // The sum is signed because the offset can lead above row 0; rows outside the plane become the
  // first or the last one.
  return plane.row(std::clamp<ptrdiff_t>(static_cast<ptrdiff_t>(y) + offset, 0, std::ptrdiff_t(plane.height) - 1));
}

// Reads a row and asks for the one `lead` further down: the processor does not foresee so many short pieces of rows.
template <typename Sample>
class RowReader {
 public:
  // `later_` is clamped like `row_`, so near the bottom it names the last row rather than memory
  // beyond the plane.
  HWY_INLINE RowReader(const Plane<Sample>& plane, size_t y, ptrdiff_t offset, ptrdiff_t lead = 1)
      : row_(nearestRow(plane, y, offset)), later_(nearestRow(plane, y, offset + lead)) {}

  HWY_INLINE Floats at(size_t x) const {
    hwy::Prefetch(later_ + x);
    return load(row_ + x);
  }

 private:
  const Sample* row_;
  const Sample* later_;
};

// Fills line[0..count - 1] with valueAt(column) from column `centre` - `margin` on. Beyond the plane's `width` columns
// the nearest one repeats.
template <typename ValueAt>
HWY_INLINE void fillLine(float* line, size_t count, size_t centre, size_t margin, size_t width,
                         const ValueAt& valueAt) {
  // `begin` counts the entries left of column 0, and `end` is one past the entry of the last
  // column. With centre 0, margin 2, width 10 and count 20 they are 2 and 12: line[2] is column 0
  // and line[11] is column 9.
  const size_t begin = margin - std::min(centre, margin), end = std::min(count, width + margin - centre);
  // Whole vectors are read and stored, so the last one may run past `end`. The fill below
  // overwrites that excess up to `count`; `line` needs room for the rest. The fills must therefore
  // come after this loop.
  for (size_t i = begin; i < end; i += kLanes) storeFloats(valueAt(centre + i - margin), line + i);
  std::fill(line, line + begin, line[begin]);
  std::fill(line + end, line + count, line[end - 1]);
}

// One row of the next coarser level, by the kernel (1 5 8 5 1) / 20 in both directions.
template <typename Sample>
HWY_INLINE void reduceRow(const Plane<Sample>& fine, size_t y, const Plane<float>& coarse) {
  // The weights add up to 1 (2 * 0.05 + 2 * 0.25 + 0.4), so flat areas keep their value from level
  // to level.
  const auto kernel = [](Floats a, Floats b, Floats c, Floats d, Floats e) HWY_ATTR {
    return hn::MulAdd(splat(0.05f), a + e, hn::MulAdd(splat(0.25f), b + d, splat(0.4f) * c));
  };
  const Sample *const top = nearestRow(fine, 2 * y, -2), *const above = nearestRow(fine, 2 * y, -1),
                      *const middle = fine.row(2 * y);
  // The lead is 2 because the next coarse row is centred two fine rows further down.
  const RowReader below(fine, 2 * y, 1, 2), bottom(fine, 2 * y, 2, 2);

  float line[2 * RgbRow::kCapacity];
  for (size_t left = 0; left < coarse.width; left += kMaxRowLength) {
    const size_t count = std::min(kMaxRowLength, coarse.width - left);
    // The columns are filtered first, into `line`, and the rows from there. The 4 extra entries
    // are the two neighbours at either end, so line[2 * x + 2] is the fine column under coarse
    // column left + x.
    fillLine(line, 2 * roundUp(count, kLanes) + 4, 2 * left, 2, fine.width, [&](size_t x) HWY_ATTR {
      return kernel(load(top + x), load(above + x), load(middle + x), below.at(x), bottom.at(x));
    });
    float* const out = coarse.row(y) + left;
    for (size_t x = 0; x < count; x += kLanes) {
      Floats a, b, c, d, e, unused;
      // Each load separates even from odd entries, which gives every lane its five neighbours: for
      // lane 0 at x = 0, a to e are line[0] to line[4].
      hn::LoadInterleaved2(kFloats, line + 2 * x, a, b);
      hn::LoadInterleaved2(kFloats, line + 2 * x + 2, c, d);
      hn::LoadInterleaved2(kFloats, line + 2 * x + 4, e, unused);
      storeFloats(kernel(a, b, c, d, e), out + x);
    }
  }
}

// HWY_EXPORT takes a function by its name, so the template gets one plain function for each sample
// type.
void reduceSampleRow(const Plane<const uint16_t>& fine, size_t y, const Plane<float>& coarse) {
  reduceRow(fine, y, coarse);
}

void reduceFloatRow(const Plane<const float>& fine, size_t y, const Plane<float>& coarse) {
  reduceRow(fine, y, coarse);
}

// A piece of a row of the next finer level. Even positions take (1 8 1) / 10 of a sample and its neighbours, odd ones
// the mean of two. Above the coarsest level there is no plane, and the piece is 0.
class ExpandedRow {
 public:
  // The values are made in pairs that begin at an even fine column. For span.x = 5 the first pair
  // stands for columns 4 and 5, and `first_` skips one value.
  HWY_INLINE ExpandedRow(const Plane<float>* coarse, const RowSpan& span) : first_(values_ + span.x % 2) {
    if (!coarse) {
      std::ranges::fill(values_, 0.0f);
      return;
    }
    const auto even = [](Floats a, Floats b, Floats c)
                          HWY_ATTR { return hn::MulAdd(splat(0.1f), a + c, splat(0.8f) * b); };
    const auto odd = [](Floats b, Floats c) HWY_ATTR { return splat(0.5f) * (b + c); };
    const float *const above = nearestRow(*coarse, span.y / 2, -1), *const row = coarse->row(span.y / 2);
    const RowReader below(*coarse, span.y / 2, 1);
    // The added 1 covers a span that starts at an odd column: columns 5 to 9 need the coarse
    // columns 2, 3 and 4, which is 5 / 2 + 1.
    const size_t count = roundUp(span.count / 2 + 1, kLanes);
    const bool oddRow = span.y % 2 != 0;

    float line[RgbRow::kCapacity];
    // One neighbour on each side is added, so line[x + 1] is the coarse column that lies at the
    // even position of pair x. Rows are interpolated here, columns in the loop below.
    fillLine(line, count + 2, span.x / 2, 1, coarse->width, [&](size_t x) HWY_ATTR {
      return oddRow ? odd(load(row + x), below.at(x)) : even(load(above + x), load(row + x), below.at(x));
    });
    for (size_t x = 0; x < count; x += kLanes) {
      const Floats a = load(line + x), b = load(line + x + 1), c = load(line + x + 2);
      hn::StoreInterleaved2(even(a, b, c), odd(b, c), kFloats, values_ + 2 * x);
    }
  }

  HWY_INLINE Floats at(size_t x) const { return loadFloats(first_ + x); }

 private:
  alignas(64) float values_[RgbRow::kCapacity];
  const float* first_;
};

// Blends a piece of one channel. Calls store(x, first image, difference, what the blend adds to the first image).
template <typename Sample, typename Store>
HWY_INLINE void blendChannel(Plane<Sample> first, Plane<Sample> second, Plane<const float> mask, const Level* coarser,
                             size_t channel, RowSpan span, const Store& store) {
  // The coarser level must be blended already: its `first` is read as a change and its `second` as
  // a difference, not as images.
  const ExpandedRow coarseChange(coarser ? &coarser->first[channel] : nullptr, span);
  const ExpandedRow coarseDifference(coarser ? &coarser->second[channel] : nullptr, span);
  const RowReader firstRow(first, span.y, 0), secondRow(second, span.y, 0);
  const RowReader maskRow(mask, span.y, 0);
  for (size_t i = 0, x = span.x; i < span.count; i += kLanes, x += kLanes) {
    const Floats base = firstRow.at(x), difference = secondRow.at(x) - base;
    // Mask * (difference - enlarged difference) + enlarged change. With a mask of 1 on all levels
    // the enlarged parts cancel and the full difference is left, which gives the second image;
    // with 0 the change stays 0. Without a coarser level, 100 and 300 under a mask of 0.5 give a
    // change of 100.
    store(i, base, difference,
          hn::MulAdd(clampTo(maskRow.at(x), 1), difference - coarseDifference.at(i), coarseChange.at(i)));
  }
}

// Overwrites the level's images with its results. This works because blendChannel has loaded both
// images at a position before it calls the store for it, and no other row of this level is used
// for the values.
void blendCoarseRow(const Level& level, const Level* coarser, size_t y) {
  for (size_t c = 0; c < 3; ++c) {
    for (size_t left = 0; left < level.mask.width; left += kMaxRowLength) {
      float *const first = level.first[c].row(y) + left, *const second = level.second[c].row(y) + left;
      const RowSpan span = {left, y, std::min(kMaxRowLength, level.mask.width - left)};
      blendChannel(level.first[c], level.second[c], level.mask, coarser, c, span,
                   [=](size_t x, Floats base, Floats difference, Floats change) HWY_ATTR {
                     // For a base of 100, a change of -130 becomes -100, so that base + change is
                     // 0.
                     storeFloats(hn::Max(change, hn::Neg(base)), first + x);  // No level's result is negative.
                     storeFloats(difference, second + x);
                   });
    }
  }
}

void blendFinestRow(const RgbPlanes& first, const RgbPlanes& second, const Plane<const float>& mask,
                    const Level* coarser, RowSpan span, RowBuffer<uint16_t>& out) {
  for (size_t c = 0; c < 3; ++c) {
    // The difference goes unused here, as no finer level will ask for it. The sum can leave the
    // range of codes where bands overshoot, hence the limit before the conversion.
    blendChannel(first[c], second[c], mask, coarser, c, span,
                 [codes = out[c]](size_t x, Floats base, Floats, Floats change)
                     HWY_ATTR { storeSamples(toInts(clampTo(base + change, 65535)), codes + x); });
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(reduceSampleRow);
HWY_EXPORT(reduceFloatRow);
HWY_EXPORT(blendCoarseRow);
HWY_EXPORT(blendFinestRow);

namespace {

void reduceRow(const Plane<const uint16_t>& fine, size_t y, const Plane<float>& coarse) {
  HWY_DYNAMIC_DISPATCH(reduceSampleRow)(fine, y, coarse);
}

void reduceRow(const Plane<const float>& fine, size_t y, const Plane<float>& coarse) {
  HWY_DYNAMIC_DISPATCH(reduceFloatRow)(fine, y, coarse);
}

template <typename Planes>
PyramidBlend::Level reduceLevel(const Planes& first, const Planes& second, Plane<const float> mask) {
  // Rounding up keeps a coarse sample for the last column of an odd width: 5 columns give 3,
  // centred on columns 0, 2 and 4.
  PyramidBlend::Level coarse({ceilDiv(mask.width, 2), ceilDiv(mask.height, 2)});
  forEachRow(coarse.mask.height, [&](size_t y) {
    for (size_t c = 0; c < 3; ++c) {
      reduceRow(first[c], y, coarse.first[c]);
      reduceRow(second[c], y, coarse.second[c]);
    }
    reduceRow(mask, y, coarse.mask);
  });
  return coarse;
}

}  // namespace

int pyramidLevelLimit(ImageSize size) {
  // The shorter side decides: 4000 takes 12 bits, which allows 10 levels.
  return std::max(static_cast<int>(std::bit_width(std::min(size.width, size.height))) - 2, 0);
}

PyramidBlend::Level::Level(ImageSize size) : store({size.width, 7 * size.height}) {
  // The planes are views into `store` and own nothing, so they are usable only while its memory
  // lives.
  const auto plane = [&](size_t index) { return store.window(0, index * size.height, size.width, size.height); };
  first = {plane(0), plane(1), plane(2)};
  second = {plane(3), plane(4), plane(5)};
  mask = plane(6);
}

PyramidBlend::PyramidBlend(const RgbPlanes& first, const RgbPlanes& second, Plane<const float> mask, int levels)
    : ImageSource(sizeOf(mask)), first_(first), second_(second), mask_(mask) {
  // Counting starts at 1 because the inputs themselves are the finest level: 4 levels make 3
  // reduced ones. All reductions must be done before the blending below, which destroys the images
  // that they read.
  for (int level = 1; level < std::min(levels, pyramidLevelLimit(size())); ++level) {
    coarse_.push_back(coarse_.empty() ? reduceLevel(first, second, mask)
                                      : reduceLevel(coarse_.back().first, coarse_.back().second, coarse_.back().mask));
  }
  const Level* coarser = nullptr;
  // Runs from the coarsest level, which has no `coarser`, to the half-size one. A level is
  // finished in all its rows before the next starts, since that one reads rows around its own
  // position. `coarser` points into `coarse_`, which must not grow from here on.
  for (auto level = coarse_.rbegin(); level != coarse_.rend(); coarser = &*level++)
    forEachRow(level->mask.height, [&](size_t y) { HWY_DYNAMIC_DISPATCH(blendCoarseRow)(*level, coarser, y); });
}

void PyramidBlend::readTile(const Tile& tile, RowReceiver receive) const {
  const Level* const coarser = coarse_.empty() ? nullptr : &coarse_.front();
  // One buffer serves all rows, so the receiver's data is overwritten when the next row is
  // blended.
  RowBuffer<uint16_t> out{};
  for (size_t y = tile.top; y < tile.bottom; ++y) {
    const RowSpan span = {tile.left, y, tile.width()};
    HWY_DYNAMIC_DISPATCH(blendFinestRow)(first_, second_, mask_, coarser, span, out);
    receive({span, out.from(0)});
  }
}

}  // namespace k7z
#endif
