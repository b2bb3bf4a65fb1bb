#include "rawproc/demosaic/demosaic.h"

#include <algorithm>
#include <cstring>

#include "runtime/buffer_pool.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/demosaic/demosaic.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"
#include "rawproc/demosaic/activity-inl.h"
#include "rawproc/demosaic/color-inl.h"
#include "rawproc/demosaic/green-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

static_assert((kMaxTileWidth + 2) / 2 + 2 * kSpanMargin <= kSpan && 2 * kSpan <= kMaxRowLength);

// Runs the passes down one tile. Coordinates are those of the picture, so they are negative in the apron.
class TileDemosaic {
 public:
  TileDemosaic(const BayerPlanes& planes, const BlackAndGain& levels, const Tile& tile, int apron, Rows& rows)
      : planes_(planes),
        levels_(levels),
        tile_(tile),
        apron_(apron),
        rows_(rows),
        planeWidth_(static_cast<int>(planes.width())),
        height_(2 * static_cast<int>(planes.height())),
        firstQuad_(((static_cast<int>(tile.left) - apron) >> 1) - kSpanMargin),
        quads_(((static_cast<int>(tile.right) - apron + 1) >> 1) + kSpanMargin - firstQuad_) {}

  void run(RowReceiver receive) {
    const int top = static_cast<int>(tile_.top) - apron_, bottom = static_cast<int>(tile_.bottom) - apron_;
    for (int y = top - 2 * kHalo; y < bottom; ++y) {
      if (y & 1) {
        advance<0>(y, top);
      } else {
        advance<1>(y, top);
      }
      if (y < top) continue;
      const size_t firstColumn = static_cast<int>(tile_.left) - apron_ - 2 * firstQuad_;
      receive({{tile_.left, static_cast<size_t>(y + apron_), tile_.width()}, out_.from(firstColumn)});
    }
  }

 private:
  static constexpr int kHalo = 8;
  static constexpr int kBorder = DemosaicJob::kPlaneBorder;

  // Takes every pass one row further, the last of them to row y. A pass that runs n rows ahead of the last is needed
  // from n rows above the tile.
  template <int kColor>
  void advance(int y, int top) {
    const auto needed = [&](int lead) { return y + lead >= top - lead; };
    loadMosaicRow(y + kHalo);
    if (needed(4)) runActivityPass<kColor>(rows_, y + 4, quads_);
    if (needed(4) && apron_ > 0) clearUnmeasuredActivity(y + 4);
    if (needed(3)) runGreenPass<1 - kColor>(rows_, y + 3, quads_);
    if (needed(2)) runGreenRefinePass<kColor>(rows_, y + 2, quads_);
    if (needed(1)) runDiagonalColorPass<1 - kColor>(rows_, y + 1, quads_);
    if (needed(0)) runGreenSiteColorPass<kColor>(rows_, y, quads_, out_);
    if (needed(0) && apron_ > 0) fillApronGreenSites(y, 1 - kColor);
  }

  // What lies beyond the planes' border is not loaded: it could only reach activities that are cleared.
  void loadMosaicRow(int y) {
    if (y < -2 * kBorder || y >= height_ + 2 * kBorder) return;
    const int first = std::max(firstQuad_ - kWindowReach, -kBorder);
    const int end = std::min(firstQuad_ + quads_ + kWindowReach, planeWidth_ + kBorder);
    for (int parity = 0; parity < 2; ++parity) {
      applyBlackAndGain(levels_, colorOfSite(parity, y), planes_.ofSite(parity, y).row(y >> 1) + first, end - first,
                        rows_.mosaic[y].byParity[parity].at(first - firstQuad_));
    }
  }

  // Activity is measured up to 2 quads outside the picture, where the border runs out. Further out it counts as 0.
  void clearUnmeasuredActivity(int y) {
    constexpr int kMeasured = kBorder - kWindowReach;
    const bool measuredRow = y >= -2 * kMeasured && y < height_ + 2 * kMeasured;
    const int first = std::max(-kMeasured - firstQuad_, 0);
    const int end = measuredRow ? std::min(planeWidth_ + kMeasured - firstQuad_, quads_) : first;
    for (SplitRow* activity : {&rows_.activityH[y], &rows_.activityV[y]}) {
      for (QuadRow& row : activity->byParity) {
        std::fill(row.at(0), row.at(first), 0.0f);
        std::fill(row.at(end), row.at(quads_), 0.0f);
      }
    }
  }

  void fillApronGreenSites(int y, int greenColumn) {
    const auto fill = [&](int first, int end) {
      for (int q = std::max(first, kSpanMargin); q < std::min(end, quads_ - kSpanMargin); ++q) {
        out_[0][2 * q + greenColumn] = static_cast<uint16_t>(*rows_.mosaic[y & ~1].site(q, 1));
        out_[2][2 * q + greenColumn] = static_cast<uint16_t>(*rows_.mosaic[y | 1].site(q, 0));
      }
    };
    fill(0, y < 0 || y >= height_ ? quads_ : -firstQuad_);
    fill(planeWidth_ - firstQuad_, quads_);
  }

  const BayerPlanes& planes_;
  const BlackAndGain& levels_;
  const Tile tile_;
  const int apron_;
  Rows& rows_;
  const int planeWidth_;
  const int height_;
  const int firstQuad_;  // Of the span, in the planes.
  const int quads_;
  RowBuffer<uint16_t> out_{};
};

void demosaicTile(const BayerPlanes& planes, const BlackAndGain& levels, const Tile& tile, int apron,
                  RowReceiver receive) {
  const PooledArray<Rows> rows(1);
  // The lanes beyond the tile's needs are computed too, and must not meet slow subnormals.
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(Rows));
  TileDemosaic(planes, levels, tile, apron, rows[0]).run(receive);
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(demosaicTile);

DemosaicJob::DemosaicJob(const BayerPlanes& planes, const BlackAndGain& levels, bool withApron)
    : ImageSource({2 * (planes.width() + 2 * withApron), 2 * (planes.height() + 2 * withApron)}),
      planes_(planes),
      levels_(levels),
      apron_(withApron ? 2 : 0) {}

void DemosaicJob::readTile(const Tile& tile, RowReceiver receive) const {
  HWY_DYNAMIC_DISPATCH(demosaicTile)(planes_, levels_, tile, apron_, receive);
}

}  // namespace k7z
#endif
