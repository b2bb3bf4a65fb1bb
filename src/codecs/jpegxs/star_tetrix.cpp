#include "codecs/jpegxs/star_tetrix.h"

#include "codecs/jpegxs/row_kernels.h"

namespace k7z::jpegxs {
namespace {

enum Component { kY, kCb, kCr, kDelta };

// Where a site's neighbours of the other column and row parity start, counted from its own cell; the second of each
// pair follows the first.
struct Neighbourhood {
  int left;
  int above;
  int below;
};

Neighbourhood neighbourhoodOf(const StarTetrixParameters& parameters, Component component) {
  const Site site = siteOf(parameters, component);
  return {.left = site.x - 1, .above = parameters.inLine ? 0 : site.y - 1, .below = parameters.inLine ? 0 : site.y};
}

}  // namespace

Site siteOf(const StarTetrixParameters& parameters, int component) {
  constexpr Site kSites[kComponents] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  return {.x = kSites[component].x ^ parameters.greenFirst, .y = kSites[component].y};
}

// A stage holds two rows only, so the order of the requests matters: in no step below does a later request reach back
// into a stage that an earlier one took a row from.
ComponentStages addInverseStarTetrix(RowPipeline& pipeline, const StarTetrixParameters& parameters,
                                     ComponentStages components) {
  const auto add = [&](Component target, RowStage::Compute compute) {
    components[target] =
        &pipeline.add(components[target]->width(), components[target]->height(), 2, std::move(compute));
  };
  const auto liftDiagonally = [&](Component target, Component source, LiftingStep step) {
    add(target, [&in = *components[target], &corners = *components[source], near = neighbourhoodOf(parameters, target),
                 step](RowStage& self, int y, int32_t* out) {
      const int32_t* above = corners.row(y + near.above) + near.left;
      const int32_t* below = corners.row(y + near.below) + near.left;
      liftRow(step, in.row(y), {above, above + 1, below, below + 1}, out, self.width());
    });
  };
  const auto liftCrosswise = [&](Component target, Component across, Component upright, LiftingStep step) {
    add(target, [&in = *components[target], &sides = *components[across], &ends = *components[upright],
                 near = neighbourhoodOf(parameters, target), step](RowStage& self, int y, int32_t* out) {
      const int32_t* above = ends.row(y + near.above);
      const int32_t* left = sides.row(y) + near.left;
      const int32_t* below = ends.row(y + near.below);
      liftRow(step, in.row(y), {left, left + 1, above, below}, out, self.width());
    });
  };

  const int red = parameters.redShift, blue = parameters.blueShift;
  liftDiagonally(kY, kDelta, {.shift = 3, .subtract = true});
  liftDiagonally(kDelta, kY, {.shift = 2});
  liftCrosswise(kY, kCb, kCr, {.pairShifts = {blue, red}, .shift = 3, .subtract = true});
  liftCrosswise(kDelta, kCr, kCb, {.pairShifts = {red, blue}, .shift = 3, .subtract = true});
  liftCrosswise(kCr, kDelta, kY, {.shift = 2});
  liftCrosswise(kCb, kY, kDelta, {.shift = 2});
  return components;
}

}  // namespace k7z::jpegxs
