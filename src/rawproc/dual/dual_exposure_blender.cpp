#include "rawproc/dual/dual_exposure_blender.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>

#include "rawproc/dual/gaussian_blur.h"
#include "rawproc/dual/highlight_areas.h"
#include "rawproc/dual/motion_mask.h"
#include "rawproc/dual/pyramid_blend.h"
#include "rawproc/dual/threshold_blend.h"
#include "runtime/job_engine.h"

namespace k7z {
namespace {

// What the size of the frame decides.
struct BlendScale {
  explicit BlendScale(ImageSize frame)
      : softness(static_cast<float>(std::max(frame.width, frame.height)) / 256),
        levels(std::max(pyramidLevelLimit(frame) - 4, 2)) {}

  // Pixels to a sample of the coarsest level.
  size_t coarsestStep() const { return size_t{1} << (levels - 1); }

  // How far from a highlight a pixel can matter or change: two blurs in turn, then down the pyramid and up again.
  size_t reach() const { return truncateTo<size_t>((kMotionSpread + 1) * softness) + 2 + 4 * coarsestStep(); }

  float softness;  // The sigma of the masks' edges.
  int levels;
};

template <typename Sample>
Plane<Sample> windowOf(const Plane<Sample>& plane, const Tile& area) {
  return plane.window(area.left, area.top, area.width(), area.height());
}

RgbPlanes windowOf(const RgbPlanes& planes, const Tile& area) {
  return {windowOf(planes[0], area), windowOf(planes[1], area), windowOf(planes[2], area)};
}

// The pyramid blend of one area, as if it were a whole image.
class AreaBlend {
 public:
  AreaBlend(const RgbPlanes& first, RgbPlanes second, Plane<const float> weights, const BlendScale& scale)
      : mask_(sizeOf(weights)) {
    if (const auto motion = findMotionMask(first, second, weights, scale.softness)) {
      const PyramidBlend trails(second, first, *motion, scale.levels);
      if (!writePlanes(trails, secondWithTrails_.emplace(trails.size()))) throw std::bad_alloc();
      second = *secondWithTrails_;
    }
    if (!GaussianBlurJob(scale.softness).blur(weights, mask_)) throw std::bad_alloc();
    blend_.emplace(first, second, mask_, scale.levels);
  }

  const ImageSource& image() const { return *blend_; }

 private:
  WorkPlane<float> mask_;
  std::optional<RgbWorkPlanes<uint16_t>> secondWithTrails_;
  std::optional<PyramidBlend> blend_;
};

// The first exposure, with a blend laid over each area.
class PatchedExposure final : public ImageSource {
 public:
  PatchedExposure(const RgbPlanes& first, std::span<const Tile> areas, std::span<const std::optional<AreaBlend>> blends)
      : ImageSource(sizeOf(first[0])), first_(first), areas_(areas), blends_(blends) {}

  void readTile(const Tile& tile, RowReceiver receive) const override {
    RowBuffer<uint16_t> buffer{};
    for (size_t y = tile.top; y < tile.bottom; ++y) {
      SampleRow row = rowOf(first_, {tile.left, y, tile.width()});
      for (size_t i = 0; i < areas_.size(); ++i) patchRow(row, areas_[i], blends_[i]->image(), buffer);
      receive(row);
    }
  }

 private:
  // Moves the row into `buffer` if the area changes it.
  static void patchRow(SampleRow& row, const Tile& area, const ImageSource& blend, RowBuffer<uint16_t>& buffer) {
    const RowSpan span = row.span;
    const std::optional<Tile> part = area.sharedWith({span.x, span.y, span.x + span.count, span.y + 1});
    if (!part) return;
    if (row.channels[0] != buffer[0] && part->width() < span.count) {
      for (size_t c = 0; c < 3; ++c) std::copy_n(row.channels[c], span.count, buffer[c]);
    }
    row.channels = buffer.from(0);
    const size_t y = span.y - area.top;
    blend.readTile({part->left - area.left, y, part->right - area.left, y + 1}, [&](const SampleRow& patch) {
      for (size_t c = 0; c < 3; ++c) std::copy_n(patch.channels[c], part->width(), buffer[c] + (part->left - span.x));
    });
  }

  const RgbPlanes& first_;
  std::span<const Tile> areas_;
  std::span<const std::optional<AreaBlend>> blends_;
};

// Large areas take turns on all cores, and small ones get a core each. Sorts the areas first.
bool forEachArea(std::vector<Tile>& areas, FunctionRef<void(size_t)> work) {
  const auto pixelsOf = [](const Tile& area) { return area.width() * area.height(); };
  std::ranges::sort(areas, std::greater(), pixelsOf);
  size_t pixelsLeft = 0, done = 0;
  for (const Tile& area : areas) pixelsLeft += pixelsOf(area);
  for (; done < areas.size() && pixelsOf(areas[done]) * JobEngine::threadCount() > 2 * pixelsLeft; ++done) {
    work(done);
    pixelsLeft -= pixelsOf(areas[done]);
  }
  return parallelFor(areas.size() - done, [&](size_t i) { work(done + i); });
}

}  // namespace

bool DualExposureBlender::blendSimple(float clipCode, Receiver receive) const {
  return receive(ThresholdBlend(first_, second_, clipCode));
}

// Away from the highlights the result is the first exposure, so only the areas around them are blended.
bool DualExposureBlender::blendPyramid(Plane<const float> weightPlane, Receiver receive) const {
  const BlendScale scale(sizeOf(weightPlane));
  std::vector<Tile> areas = findHighlightAreas(weightPlane, scale.reach(), std::max<size_t>(scale.coarsestStep(), 32));
  std::vector<std::optional<AreaBlend>> blends(areas.size());
  const bool blended = forEachArea(areas, [&](size_t i) {
    blends[i].emplace(windowOf(first_, areas[i]), windowOf(second_, areas[i]), windowOf(weightPlane, areas[i]), scale);
  });
  return blended && receive(PatchedExposure(first_, areas, blends));
}

}  // namespace k7z
