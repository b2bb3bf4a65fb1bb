#include "rawproc/dual/pyramid_blend.h"

#include <algorithm>
#include <bit>

#include "rawproc/planes/plane_store.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/dual/pyramid_blend.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd_inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

using Level = PyramidBlend::Level;

HWY_INLINE Floats load(const float* from) { return loadFloats(from); }
HWY_INLINE Floats load(const uint16_t* from) { return toFloats(loadSamples(from)); }

template <typename Sample>
HWY_INLINE const Sample* nearestRow(const Plane<Sample>& plane, size_t y, ptrdiff_t offset) {
  return plane.row(std::clamp<ptrdiff_t>(static_cast<ptrdiff_t>(y) + offset, 0, std::ptrdiff_t(plane.height) - 1));
}

// Fills line[0..count - 1] with valueAt(column) from column `centre` - `margin` on. Beyond the plane's `width` columns
// the nearest one repeats.
template <typename ValueAt>
HWY_INLINE void fillLine(float* line, size_t count, size_t centre, size_t margin, size_t width,
                         const ValueAt& valueAt) {
  const size_t begin = margin - std::min(centre, margin), end = std::min(count, width + margin - centre);
  for (size_t i = begin; i < end; i += kLanes) storeFloats(valueAt(centre + i - margin), line + i);
  std::fill(line, line + begin, line[begin]);
  std::fill(line + end, line + count, line[end - 1]);
}

// One row of the next coarser level, by the kernel (1 5 8 5 1) / 20 in both directions.
template <typename Sample>
HWY_INLINE void reduceRow(const Plane<Sample>& fine, size_t y, const Plane<float>& coarse) {
  const auto kernel = [](Floats a, Floats b, Floats c, Floats d, Floats e) HWY_ATTR {
    return hn::MulAdd(splat(0.05f), a + e, hn::MulAdd(splat(0.25f), b + d, splat(0.4f) * c));
  };
  std::array<const Sample*, 5> rows;
  for (int i = 0; i < 5; ++i) rows[i] = nearestRow(fine, 2 * y, i - 2);

  float line[2 * RgbRow::kCapacity];
  for (size_t left = 0; left < coarse.width; left += kMaxRowLength) {
    const size_t count = std::min(kMaxRowLength, coarse.width - left);
    fillLine(line, 2 * roundUp(count, kLanes) + 4, 2 * left, 2, fine.width, [&](size_t x) HWY_ATTR {
      return kernel(load(rows[0] + x), load(rows[1] + x), load(rows[2] + x), load(rows[3] + x), load(rows[4] + x));
    });
    float* const out = coarse.row(y) + left;
    for (size_t x = 0; x < count; x += kLanes) {
      Floats a, b, c, d, e, unused;
      hn::LoadInterleaved2(kFloats, line + 2 * x, a, b);
      hn::LoadInterleaved2(kFloats, line + 2 * x + 2, c, d);
      hn::LoadInterleaved2(kFloats, line + 2 * x + 4, e, unused);
      storeFloats(kernel(a, b, c, d, e), out + x);
    }
  }
}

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
  HWY_INLINE ExpandedRow(const Plane<float>* coarse, const RowSpan& span) : first_(values_ + span.x % 2) {
    if (!coarse) {
      std::ranges::fill(values_, 0.0f);
      return;
    }
    const auto even = [](Floats a, Floats b, Floats c)
                          HWY_ATTR { return hn::MulAdd(splat(0.1f), a + c, splat(0.8f) * b); };
    const auto odd = [](Floats b, Floats c) HWY_ATTR { return splat(0.5f) * (b + c); };
    const float *const above = nearestRow(*coarse, span.y / 2, -1), *const row = coarse->row(span.y / 2),
                       *const below = nearestRow(*coarse, span.y / 2, 1);
    const size_t count = roundUp(span.count / 2 + 1, kLanes);
    const bool oddRow = span.y % 2 != 0;

    float line[RgbRow::kCapacity];
    fillLine(line, count + 2, span.x / 2, 1, coarse->width, [&](size_t x) HWY_ATTR {
      return oddRow ? odd(load(row + x), load(below + x)) : even(load(above + x), load(row + x), load(below + x));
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
HWY_INLINE void blendChannel(const Sample* first, const Sample* second, const float* mask, const Level* coarser,
                             size_t channel, RowSpan span, const Store& store) {
  const ExpandedRow coarseChange(coarser ? &coarser->first[channel] : nullptr, span);
  const ExpandedRow coarseDifference(coarser ? &coarser->second[channel] : nullptr, span);
  for (size_t x = 0; x < span.count; x += kLanes) {
    const Floats base = load(first + x), difference = load(second + x) - base;
    store(x, base, difference,
          hn::MulAdd(clampTo(load(mask + x), 1), difference - coarseDifference.at(x), coarseChange.at(x)));
  }
}

void blendCoarseRow(const Level& level, const Level* coarser, size_t y) {
  for (size_t c = 0; c < 3; ++c) {
    for (size_t left = 0; left < level.mask.width; left += kMaxRowLength) {
      float *const first = level.first[c].row(y) + left, *const second = level.second[c].row(y) + left;
      const RowSpan span = {left, y, std::min(kMaxRowLength, level.mask.width - left)};
      blendChannel(first, second, level.mask.row(y) + left, coarser, c, span,
                   [=](size_t x, Floats base, Floats difference, Floats change) HWY_ATTR {
                     storeFloats(hn::Max(change, hn::Neg(base)), first + x);  // No level's result is negative.
                     storeFloats(difference, second + x);
                   });
    }
  }
}

void blendFinestRow(const SampleRow& first, const SampleRow& second, const float* mask, const Level* coarser,
                    RowBuffer<uint16_t>& out) {
  for (size_t c = 0; c < 3; ++c) {
    blendChannel(first.channels[c], second.channels[c], mask, coarser, c, first.span,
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
  return std::max(static_cast<int>(std::bit_width(std::min(size.width, size.height))) - 2, 0);
}

PyramidBlend::PyramidBlend(const RgbPlanes& first, const RgbPlanes& second, Plane<const float> mask, int levels)
    : ImageSource(sizeOf(mask)), first_(first), second_(second), mask_(mask) {
  for (int level = 1; level < std::min(levels, pyramidLevelLimit(size())); ++level) {
    coarse_.push_back(coarse_.empty() ? reduceLevel(first, second, mask)
                                      : reduceLevel(coarse_.back().first, coarse_.back().second, coarse_.back().mask));
  }
  const Level* coarser = nullptr;
  for (auto level = coarse_.rbegin(); level != coarse_.rend(); coarser = &*level++)
    forEachRow(level->mask.height, [&](size_t y) { HWY_DYNAMIC_DISPATCH(blendCoarseRow)(*level, coarser, y); });
}

void PyramidBlend::readTile(const Tile& tile, RowReceiver receive) const {
  const Level* const coarser = coarse_.empty() ? nullptr : &coarse_.front();
  RowBuffer<uint16_t> out{};
  for (size_t y = tile.top; y < tile.bottom; ++y) {
    const RowSpan span = {tile.left, y, tile.width()};
    const float* const mask = mask_.row(y) + tile.left;
    HWY_DYNAMIC_DISPATCH(blendFinestRow)(rowOf(first_, span), rowOf(second_, span), mask, coarser, out);
    receive({span, out.from(0)});
  }
}

}  // namespace k7z
#endif
