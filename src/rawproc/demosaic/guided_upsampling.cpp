#include "rawproc/demosaic/guided_upsampling.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "rawproc/demosaic/site_rows.h"
#include "rawproc/filters/gaussian.h"
#include "runtime/buffer_pool.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/demosaic/guided_upsampling.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/logarithm-inl.h"
#include "kernels/simd-inl.h"
#include "rawproc/filters/running_mean-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

using demosaic::RowRing;
using demosaic::SplitRow;

constexpr int kReach = 2;  // Of the window, in sites: one quad.
constexpr float kSigma = 0.9f;

// What the guide holds outside the picture.
constexpr uint16_t kGuideBorder = 1023;

using Window = demosaic::Window<SplitRow, kReach>;
using Kernel = SquareKernel<2 * kReach + 1>;

// A tile's quads, and one on each side for the guide.
static_assert((kMaxTileWidth + 2) / 2 + 2 <= demosaic::kSpan);

// Calls visit(dx, dy) with the offsets of the window as constants.
template <typename Visit>
HWY_INLINE void forEachTap(const Visit& visit) {
  [&]<int... kTaps>(std::integer_sequence<int, kTaps...>) HWY_ATTR {
    (visit(std::integral_constant<int, kTaps % 5 - kReach>(), std::integral_constant<int, kTaps / 5 - kReach>()), ...);
  }
  (std::make_integer_sequence<int, 25>());
}

// The weight of a tap by how far its guide value lies below the centre's: what buildRangeTable gives for a floor
// divisor of 10, but for a constant factor. Two dozen lookups for each pixel would take three times as long.
class RangeWeight {
 public:
  HWY_INLINE explicit RangeWeight(float strength)
      : perCode_(std::numbers::sqrt2_v<float> * strength / 4095), floorSlope_(0.1f / (4095 * perCode_)) {}

  // The table is symmetric about a difference of 1/2, so that is taken off the centre.
  HWY_INLINE Floats operator()(Floats centreLessHalf, Floats guide) const {
    const Floats s = hn::MulSub(hn::Abs(centreLessHalf - guide), splat(perCode_), splat(perCode_ / 2));
    return bell(hn::Min(s, splat(8.0f))) + hn::NegMulAdd(s, splat(floorSlope_), splat(0.1f));
  }

 private:
  // 2^-(s^2), to 3 parts in a million. Adding the large number rounds the exponent and leaves it in the low bits.
  static HWY_INLINE Floats bell(Floats s) {
    const Floats rounder = splat(0x1.8p23f), rounded = hn::NegMulAdd(s, s, rounder);
    const Floats rest =
        polynomial(hn::NegMulAdd(s, s, rounder - rounded), 1.0, 0.693124193, 0.240240986, 0.0559064247, 0.00958285304);
    return hn::BitCast(kFloats, hn::BitCast(kInts, rest) + hn::ShiftLeft<23>(hn::BitCast(kInts, rounded)));
  }

  float perCode_;
  float floorSlope_;
};

// The guide at the sites of one column parity, in a row of parity kRow.
template <int kColumn, int kRow>
HWY_INLINE Floats guideAt(const Window& mosaic, ptrdiff_t quad, const Kernel& kernel, float scale) {
  RunningMean green(loadFloats(mosaic[0].site(quad, kRow)));
  forEachTap([&](auto dx, auto dy) HWY_ATTR {
    if constexpr (colorOfSite(kColumn + dx, kRow + dy) == kGreen)
      green.add(loadFloats(mosaic[dy].site(quad, kColumn + dx)), splat(kernel[dy + kReach][dx + kReach]));
  });
  return hn::Trunc(green.value() * splat(scale));
}

template <int kColumn, int kRow>
HWY_INLINE std::array<Ints, 3> pixelAt(const Window& mosaic, const Window& guide, ptrdiff_t quad, const Kernel& kernel,
                                       const RangeWeight& likeness, float scale) {
  const auto ofQuad = [&](int column, int row)
                          HWY_ATTR { return RunningMean(loadFloats(mosaic[row - kRow].site(quad, column))); };
  std::array<RunningMean, 3> means{ofQuad(1, 0), ofQuad(kRow, kRow), ofQuad(0, 1)};
  const Floats centre = loadFloats(guide[0].site(quad, kColumn)) - splat(0.5f);
  forEachTap([&](auto dx, auto dy) HWY_ATTR {
    const Floats range =
        dx == 0 && dy == 0 ? splat(1.1f) : likeness(centre, loadFloats(guide[dy].site(quad, kColumn + dx)));
    means[colorOfSite(kColumn + dx, kRow + dy)].add(loadFloats(mosaic[dy].site(quad, kColumn + dx)),
                                                    range * splat(kernel[dy + kReach][dx + kReach]));
  });
  const auto codeOf = [&](const RunningMean& mean)
                          HWY_ATTR { return toInts(clampTo(mean.value() * splat(scale), 65535.0f)); };
  return {codeOf(means[kRed]), codeOf(means[kGreen]), codeOf(means[kBlue])};
}

// Runs both passes down one tile. Quads are counted from the one before the tile's first.
class TileUpsampling {
 public:
  TileUpsampling(const BayerPlanes& planes, SampleDepth depth, const Tile& tile)
      : planes_(planes),
        sixteenBit_(depth == SampleDepth::k16Bit),
        tile_(tile),
        firstQuad_(static_cast<ptrdiff_t>(tile.left / 2) - 1),
        quads_(static_cast<ptrdiff_t>((tile.right + 1) / 2) + 1 - firstQuad_) {
    // The lanes beyond the tile's needs are computed too, and must not meet slow subnormals.
    std::memset(static_cast<void*>(rows_.data()), 0, sizeof(Rows));
  }

  void upsampleGuided(float strength, RowReceiver receive) {
    const RangeWeight likeness(strength);
    RowBuffer<uint16_t> out{};
    forEachRowOfTile([&](int y) HWY_ATTR {
      y & 1 ? upsampleRow<1>(y, likeness, out) : upsampleRow<0>(y, likeness, out);
      receive({{tile_.left, static_cast<size_t>(y), tile_.width()}, out.from(tile_.left % 2)});
    });
  }

  void writeGuide(const SamplePlane& plane) {
    RowBuffer<uint16_t> out{};
    forEachRowOfTile([&](int y) HWY_ATTR {
      const SplitRow& guide = rows_[0].guide[y];
      for (ptrdiff_t q = 1; q < quads_ - 1; q += kLanes)
        storeSamplePairs(toInts(loadFloats(guide.site(q, 0))), toInts(loadFloats(guide.site(q, 1))),
                         out[0] + 2 * (q - 1));
      std::copy_n(out[0] + tile_.left % 2, tile_.width(), plane.row(y) + tile_.left);
    });
  }

 private:
  struct Rows {
    RowRing<SplitRow, 3 * kReach + 1> mosaic;
    RowRing<SplitRow, 2 * kReach + 1> guide;
  };

  // Calls work(y) when the mosaic and the guide cover the window around row y.
  template <typename Work>
  HWY_INLINE void forEachRowOfTile(const Work& work) {
    const auto top = static_cast<int>(tile_.top);
    for (int y = top - 4 * kReach; y < static_cast<int>(tile_.bottom); ++y) {
      loadMosaicRow(y + 2 * kReach);
      if (y >= top - 2 * kReach) y & 1 ? makeGuideRow<1>(y + kReach) : makeGuideRow<0>(y + kReach);
      if (y >= top) work(y);
    }
  }

  void loadMosaicRow(int y) {
    for (int parity = 0; parity < 2; ++parity) {
      const uint16_t* const samples = planes_.ofSite(parity, y).row(y >> 1) + firstQuad_;
      demosaic::QuadRow& row = rows_[0].mosaic[y].byParity[parity];
      for (ptrdiff_t q = -1; q <= quads_; q += kLanes) storeFloats(toFloats(loadSamples(samples + q)), row.at(q));
    }
  }

  template <int kRow>
  HWY_FLATTEN void makeGuideRow(int y) {
    const Window mosaic = rows_[0].mosaic.around<kReach>(y);
    auto& [even, odd] = rows_[0].guide[y].byParity;
    const Kernel kernel = kernel_;  // A copy, which the stores cannot alias.
    const float scale = sixteenBit_ ? 1.0f / 16 : 1;
    for (ptrdiff_t q = 0; q < quads_; q += kLanes) {
      storeFloats(guideAt<0, kRow>(mosaic, q, kernel, scale), even.at(q));
      storeFloats(guideAt<1, kRow>(mosaic, q, kernel, scale), odd.at(q));
    }

    const bool inPicture = y >= 0 && y < 2 * static_cast<int>(planes_.height());
    const ptrdiff_t first = std::max<ptrdiff_t>(-firstQuad_, 0);
    const ptrdiff_t end = inPicture ? std::min(static_cast<ptrdiff_t>(planes_.width()) - firstQuad_, quads_) : first;
    for (demosaic::QuadRow* row : {&even, &odd}) {
      std::fill(row->at(0), row->at(first), kGuideBorder);
      std::fill(row->at(end), row->at(quads_), kGuideBorder);
    }
  }

  template <int kRow>
  HWY_FLATTEN void upsampleRow(int y, const RangeWeight& likeness, RowBuffer<uint16_t>& out) {
    const Window mosaic = rows_[0].mosaic.around<kReach>(y), guide = rows_[0].guide.around<kReach>(y);
    const float scale = sixteenBit_ ? 1 : 16;
    for (ptrdiff_t q = 1; q < quads_ - 1; q += kLanes) {
      const auto even = pixelAt<0, kRow>(mosaic, guide, q, kernel_, likeness, scale);
      const auto odd = pixelAt<1, kRow>(mosaic, guide, q, kernel_, likeness, scale);
      for (size_t c = 0; c < 3; ++c) storeSamplePairs(even[c], odd[c], out[c] + 2 * (q - 1));
    }
  }

  const BayerPlanes& planes_;
  const bool sixteenBit_;
  const Tile tile_;
  const ptrdiff_t firstQuad_;  // In the planes.
  const ptrdiff_t quads_;
  const Kernel kernel_ = buildGaussian5x5(kSigma);
  const PooledArray<Rows> rows_{1};
};

void upsampleTile(const BayerPlanes& planes, SampleDepth depth, float strength, const Tile& tile, RowReceiver receive) {
  TileUpsampling(planes, depth, tile).upsampleGuided(strength, receive);
}

bool writeWholeGuide(const BayerPlanes& planes, SampleDepth depth, const SamplePlane& guide) {
  constexpr size_t kMargin = 2 * GuidedUpsampling::kPlaneBorder;
  forEachRow(guide.height, [&](size_t y) { std::fill_n(guide.row(y), guide.width, kGuideBorder); });
  const SamplePlane picture = guide.window(kMargin, kMargin, 2 * planes.width(), 2 * planes.height());
  return forEachTile(sizeOf(picture),
                     [&](const Tile& tile) HWY_ATTR { TileUpsampling(planes, depth, tile).writeGuide(picture); });
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(upsampleTile);
HWY_EXPORT(writeWholeGuide);

GuidedUpsampling::GuidedUpsampling(const BayerPlanes& planes, SampleDepth depth, float strength)
    : ImageSource({2 * planes.width(), 2 * planes.height()}), planes_(planes), depth_(depth), strength_(strength) {}

void GuidedUpsampling::readTile(const Tile& tile, RowReceiver receive) const {
  HWY_DYNAMIC_DISPATCH(upsampleTile)(planes_, depth_, strength_, tile, receive);
}

bool GuidedUpsampling::interpolateFullGreen(const SamplePlane& guide) const {
  return HWY_DYNAMIC_DISPATCH(writeWholeGuide)(planes_, depth_, guide);
}

}  // namespace k7z
#endif
