#include "rawproc/corrections/lens_correction.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "rawproc/planes/bayer_planes.h"
#include "runtime/numbers.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/corrections/lens_correction.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// One square root serves this many columns, counted from the image's first. Pictures depend on the grouping.
constexpr size_t kGroup = 13;
// In pixels. Nearer the centre than this, the radius bends too much for that.
constexpr float kInnerRadius = 100;

using IntRow = std::array<int32_t, RowBuffer<int32_t>::kCapacity>;
static_assert(kMaxTileWidth + 2 * kGroup + kLanes <= IntRow().size());

HWY_INLINE float distanceOf(const LensModel& model, size_t x, size_t y) {
  const float dx = static_cast<float>(x) - model.centreX, dy = static_cast<float>(y) - model.centreY;
  return std::sqrt(dx * dx + dy * dy);
}

// Follows the tangent at the group's first pixel, with 11 more bits than a radius has.
HWY_INLINE void extrapolateRadii(const LensModel& model, size_t x, float distance, int32_t* radii) {
  const auto unit = static_cast<float>(LensModel::kRadiusUnit * 2048 / model.halfDiagonal);
  const float toCentre = model.centreX - static_cast<float>(x);
  const auto first = truncateTo<int64_t>(unit * distance);
  const Ints whole = splatInt(static_cast<int32_t>(first >> 11)), rest = splatInt(static_cast<int32_t>(first & 2047));
  const Ints slope = splatInt(truncateTo<int32_t>(unit * std::abs(toCentre) / distance));
  const Ints stepsInwards = splatInt(truncateInto<int32_t>(toCentre, 0, kGroup));
  for (size_t i = 0; i < kGroup; i += kLanes) {
    const Ints steps = hn::Iota(kInts, static_cast<int32_t>(i));
    const Ints outwards = steps - hn::ShiftLeft<1>(hn::Min(steps, stepsInwards));
    const Ints radius = whole + hn::ShiftRight<11>(rest + outwards * slope);
    storeInts(hn::Clamp(radius, hn::Zero(kInts), splatInt(model.lastRadius)), radii + i);
  }
}

// In place. A table of every radius would be 2 MB and miss the cache at each pixel.
void radiiToScales(const LensModel& model, int32_t* values, size_t count) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  for (size_t x = 0; x < count; x += hn::Lanes(d)) {
    const auto rho = hn::PromoteTo(d, hn::LoadU(di, values + x)) * hn::Set(d, 1 / LensModel::kRadiusUnit);
    const auto factor = hn::Set(d, model.k2) + rho * (hn::Set(d, model.k3) + rho * hn::Set(d, model.k4));
    const auto scale = (rho * rho * factor + hn::Set(d, 100)) * hn::Set(d, model.normalisation * LensModel::kScaleUnit);
    hn::StoreU(hn::DemoteTo(di, scale), di, values + x);
  }
}

// For columns first..end - 1 of row y, where `first` starts a group.
void findScales(const LensModel& model, size_t width, size_t first, size_t end, size_t y, IntRow& scales) {
  size_t innerFirst = end, innerEnd = 0;
  for (size_t x = first; x < end; x += kGroup) {
    int32_t* const radii = &scales[x - first];
    const float distance = distanceOf(model, x, y);
    const bool whole = x + kGroup <= width;
    if (whole && distance > kInnerRadius) {
      extrapolateRadii(model, x, distance, radii);
      continue;
    }
    for (size_t k = 0; k < kGroup; ++k) radii[k] = model.radiusOf(distanceOf(model, x + k, y));
    if (!whole) continue;
    innerFirst = std::min(innerFirst, x);
    innerEnd = x + kGroup;
  }
  radiiToScales(model, scales.data(), roundUp(end - first, kGroup));

  for (size_t x = innerFirst; x < innerEnd; x += kGroup) {
    int32_t* const group = &scales[x - first];
    for (size_t k = 1; k < kGroup; k += 2) group[k] = (group[k - 1] + group[k + 1]) >> 1;
  }
}

// Along one axis, in 1/4096 pixel. The centre is taken to the half pixel.
HWY_INLINE Ints sourcePosition(Ints pixel, float centre, Ints scale) {
  const Ints twiceCentre = splatInt(truncateTo<int32_t>(2 * centre)), twiceOffset = pixel + pixel - twiceCentre;
  const Ints scaled =
      hn::ShiftRight<10>(scale) * twiceOffset + hn::ShiftRight<10>((scale & splatInt(1023)) * twiceOffset);
  return hn::ShiftRight<4>(hn::Max(hn::ShiftLeft<15>(twiceCentre) + splatInt(8) + scaled, hn::Zero(kInts)));
}

HWY_INLINE Ints pixelWithin(Ints position, size_t first, size_t end) {
  return hn::Clamp(hn::ShiftRight<12>(position), splatInt(static_cast<int32_t>(first)),
                   splatInt(static_cast<int32_t>(end) - 1));
}

// floor(a b / 2^24), for 0 <= a <= 2^24 and |b| < 2^16.
HWY_INLINE Ints highProduct(Ints a, Ints b) {
  return hn::ShiftRight<12>(hn::ShiftRight<12>(a) * b + hn::ShiftRight<12>((a & splatInt(4095)) * b));
}

// Keys' cubic with a = -0.75 at the taps -1..2, in 2^-14. Each weight is truncated, so their sum may be 1 or 2 off.
struct BicubicWeights {
  HWY_INLINE explicit BicubicWeights(Ints position) {
    const Ints p = position & splatInt(4095), q = splatInt(4096) - p, pp = p * p, qq = q * q;
    taps[0] = hn::Neg(highProduct(qq, p * splatInt(3)));
    taps[1] = splatInt(16384) + highProduct(pp, p * splatInt(5) - splatInt(9 * 4096));
    taps[2] = splatInt(16384) + highProduct(qq, q * splatInt(5) - splatInt(9 * 4096));
    taps[3] = hn::Neg(highProduct(pp, q * splatInt(3)));
  }

  Ints taps[4];
};

// Lane i takes its taps around centre[i].
HWY_INLINE Ints interpolate(const uint16_t* centre, ptrdiff_t stride, const BicubicWeights& across,
                            const BicubicWeights& down) {
  Ints sum = splatInt(8192);
  for (ptrdiff_t k = 0; k < 4; ++k) {
    const uint16_t* const row = centre + (k - 1) * stride;
    const Ints inRow = (loadSamples(row - 1) * across.taps[0] + loadSamples(row) * across.taps[1]) +
                       (loadSamples(row + 1) * across.taps[2] + loadSamples(row + 2) * across.taps[3]);
    sum += hn::ShiftRight<14>(inRow) * down.taps[k];
  }
  return hn::ShiftRight<14>(sum);
}

struct SourcePositions {
  IntRow x, y;
  IntRow shift, row;  // In whole pixels inside the window. The shift is the column less the index in this row.
};

void findPositions(const LensModel& model, const RowSpan& span, const int32_t* scales, SourcePositions& positions) {
  for (size_t i = 0; i < span.count; i += kLanes) {
    const Ints scale = loadInts(scales + i), index = hn::Iota(kInts, static_cast<int32_t>(i));
    const Ints x = sourcePosition(index + splatInt(static_cast<int32_t>(span.x)), model.centreX, scale);
    const Ints y = sourcePosition(splatInt(static_cast<int32_t>(span.y)), model.centreY, scale);
    storeInts(x, &positions.x[i]);
    storeInts(y, &positions.y[i]);
    storeInts(pixelWithin(x, model.window.left, model.window.right) - index, &positions.shift[i]);
    storeInts(pixelWithin(y, model.window.top, model.window.bottom), &positions.row[i]);
  }
}

// Scales are near 1, so long runs of pixels come from neighbouring samples of one row and need no gathers. Each step
// computes a whole vector as if it were such a run, and the next starts at the first pixel that is not part of it.
void resampleRow(const std::array<SamplePlane, 3>& planes, const SourcePositions& positions, size_t count,
                 RowBuffer<uint16_t>& out) {
  for (size_t i = 0; i < count;) {
    const int32_t shift = positions.shift[i], row = positions.row[i];
    const BicubicWeights across(loadInts(&positions.x[i])), down(loadInts(&positions.y[i]));
    for (size_t c = 0; c < 3; ++c) {
      const uint16_t* const centre = planes[c].row(row) + (static_cast<ptrdiff_t>(i) + shift);
      storeSamples(interpolate(centre, planes[c].stride, across, down), out[c] + i);
    }
    const intptr_t runLength = hn::FindFirstTrue(
        kInts, hn::Or(loadInts(&positions.shift[i]) != splatInt(shift), loadInts(&positions.row[i]) != splatInt(row)));
    i += runLength < 0 ? kLanes : static_cast<size_t>(runLength);
  }
}

void resampleLensPlanes(const LensModel& model, const std::array<SamplePlane, 3>& planes, const Tile& tile,
                        RowReceiver receive) {
  IntRow scales{};
  SourcePositions positions{};
  RowBuffer<uint16_t> out{};
  const size_t first = tile.left / kGroup * kGroup;
  for (size_t y = tile.top; y < tile.bottom; ++y) {
    const RowSpan span = {tile.left, y, tile.width()};
    findScales(model, planes[0].width, first, tile.right, y, scales);
    findPositions(model, span, &scales[tile.left - first], positions);
    resampleRow(planes, positions, span.count, out);
    receive({span, out.from(0)});
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {
namespace {

HWY_EXPORT(resampleLensPlanes);

constexpr size_t kTapReach = 2;

}  // namespace

LensCorrectionJob::LensCorrectionJob(const LensModel& model, const ImageSource& recorded)
    : ImageSource(recorded.size()), model_(model), recorded_(3, size().width, size().height, kTapReach) {
  if (!writePlanes(recorded, {recorded_[0], recorded_[1], recorded_[2]})) throw std::bad_alloc();
  const Tile& window = model.window;
  forEachItem(3, [&](size_t c) {
    replicateEdges(recorded_[c].window(window.left, window.top, window.width(), window.height()), kTapReach);
  });
}

void LensCorrectionJob::readTile(const Tile& tile, RowReceiver receive) const {
  HWY_DYNAMIC_DISPATCH(resampleLensPlanes)(model_, {recorded_[0], recorded_[1], recorded_[2]}, tile, receive);
}

}  // namespace k7z
#endif
