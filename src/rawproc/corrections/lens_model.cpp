#include "rawproc/corrections/lens_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/numbers.h"

namespace k7z {
namespace {

// In half diagonals. It keeps radii well inside 32 bits.
constexpr double kMaxRadius = 1024;
constexpr double kMaxScale = 4;

struct Range {
  void include(double value) {
    least = std::min(least, value);
    most = std::max(most, value);
  }

  double least = std::numeric_limits<double>::infinity();
  double most = -std::numeric_limits<double>::infinity();
};

// Over the radii from `first` outwards. The extremes lie at the ends, or beside a root of 4 k4 r^2 + 3 k3 r + 2 k2.
Range distortionRange(const LensModel& model, int32_t first) {
  const double a = 4 * model.k4, b = 3 * model.k3, c = 2 * model.k2;
  const double q = -(b + std::copysign(std::sqrt(b * b - 4 * a * c), b)) / 2;
  Range range;
  // A root that does not exist is infinite or NaN, and so lands on an end.
  for (const double rho : {0.0, q / a, c / q, kMaxRadius}) {
    const double radius = rho * LensModel::kRadiusUnit;
    for (const double near : {radius, radius + 1})
      range.include(model.distortionAt(truncateInto(near, first, model.lastRadius)));
  }
  return range;
}

// The corners, and the points of the edges that are level with the centre, are taken to bound all other pixels.
Tile findLensSourceBounds(const LensModel& model, ImageSize size) {
  const auto width = static_cast<float>(size.width), height = static_cast<float>(size.height);
  const float cx = model.centreX, cy = model.centreY;
  Range columns, rows;
  const auto include = [&](float x, float y) {
    const double scale = model.scaleOf(model.distortionAt(model.radiusOf(std::hypot(x - cx, y - cy))));
    const auto rounded = static_cast<float>(std::trunc(scale * LensModel::kScaleUnit) / LensModel::kScaleUnit);
    const float sourceX = cx + (x - cx) * rounded, sourceY = cy + (y - cy) * rounded;
    columns.include(x == 0 ? std::floor(sourceX) : std::ceil(sourceX));
    rows.include(y == 0 ? std::floor(sourceY) : std::ceil(sourceY));
  };
  for (const float x : {0.0f, width}) {
    for (const float y : {0.0f, height}) include(x, y);
    if (cy > 0 && cy < height) include(x, cy);
  }
  if (cx > 0 && cx < width) {
    for (const float y : {0.0f, height}) include(cx, y);
  }

  return {truncateTo<size_t>(columns.least - 2), truncateTo<size_t>(rows.least - 2),
          truncateInto<size_t>(columns.most + 3, 0, size.width), truncateInto<size_t>(rows.most + 3, 0, size.height)};
}

}  // namespace

std::optional<LensModel> LensModel::create(ImageSize size, const std::array<float, 2>& centre,
                                           const std::array<float, 4>& coefficients) {
  const auto width = static_cast<double>(size.width), height = static_cast<double>(size.height);
  const double halfDiagonal = std::hypot(width, height) / 2;
  const double farthest =
      std::hypot((std::abs(centre[0]) + 0.5) * width, (std::abs(centre[1]) + 0.5) * height) / halfDiagonal;
  if (!(farthest < kMaxRadius) || !std::ranges::all_of(coefficients, [](float k) { return std::isfinite(k); }))
    return std::nullopt;

  LensModel model = {.k4 = coefficients[0], .k3 = coefficients[1], .k2 = coefficients[2]};
  model.halfDiagonal = halfDiagonal;
  model.centreX = static_cast<float>((centre[0] + 0.5) * width);
  model.centreY = static_cast<float>((centre[1] + 0.5) * height);
  model.lastRadius = truncateTo<int32_t>(farthest * kRadiusUnit);

  // Without a value from the camera, the picture is made to fill the frame: no scale on its edges is above 1.
  const double inscribed = std::floor(std::min(width, height) / 2);
  const Range onEdges = distortionRange(model, truncateTo<int32_t>(inscribed / halfDiagonal * kRadiusUnit));
  model.normalisation = 1 / ((coefficients[3] != 0 ? coefficients[3] : onEdges.most) + 100);

  const Range all = distortionRange(model, 0);
  for (const double scale : {model.scaleOf(all.least), model.scaleOf(all.most)}) {
    if (!(scale > 0 && scale < kMaxScale)) return std::nullopt;
  }
  model.window = findLensSourceBounds(model, size);
  if (model.window.left >= model.window.right || model.window.top >= model.window.bottom) return std::nullopt;
  return model;
}

int32_t LensModel::radiusOf(float distance) const {
  return truncateInto(static_cast<float>(kRadiusUnit / halfDiagonal) * distance, 0, lastRadius);
}

}  // namespace k7z
