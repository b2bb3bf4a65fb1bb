/*
 * Turns control points into a dense run of spline samples and reads them back as straight pieces.
 * sampleBSpline pads the points, samples each segment and derives the end slopes from the
 * outermost pairs. The resulting curve keeps a cursor into the samples that only moves forward, so
 * one object serves one ascending pass.
 */
#include "color/math/sampled_curve.h"

#include <algorithm>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr int32_t kFewestSamples = 32;

ControlPoint reflect(const ControlPoint& point, const ControlPoint& centre) {
  return {2 * centre.x - point.x, 2 * centre.y - point.y};
}

// The point at u, from 0 to 1, of the segment that `points[0..3]` steer.
ControlPoint splinePoint(const ControlPoint* points, float u) {
  const float v = 1 - u;
  const float u2 = u * u;
  const float u3 = u2 * u;
  // The weights add up to 6 for every u, hence the division below. At u = 0 they are 1, 4, 1, 0.
  const float weights[] = {v * v * v, 3 * u3 - 6 * u2 + 4, -3 * u3 + 3 * u2 + 3 * u + 1, u3};
  ControlPoint sum{0, 0};
  for (size_t i = 0; i < 4; ++i) sum = {sum.x + weights[i] * points[i].x, sum.y + weights[i] * points[i].y};
  return {sum.x / 6, sum.y / 6};
}

float slopeBetween(const ControlPoint& a, const ControlPoint& b) {
  const float run = b.x - a.x;
  // Keeps the run at least 1e-5 long with its sign, so that points with equal x give a steep slope
  // and no division by zero.
  return (b.y - a.y) / (run < 0 ? std::min(run, -1e-5f) : std::max(run, 1e-5f));
}

}  // namespace

float SampledCurve::operator()(float x) {
  if (x < first_.point.x) return first_.point.y + first_.slope * (x - first_.point.x);
  if (x > last_.point.x) return last_.point.y + last_.slope * (x - last_.point.x);
  while (samples_[next_].x < x && next_ + 1 < samples_.size()) ++next_;
  const ControlPoint below = next_ > 0 ? samples_[next_ - 1] : ControlPoint{0, 0};
  const ControlPoint above = samples_[next_];
  // Adjoining segments repeat their shared sample, so two neighbours can have the same x; the
  // lower one's y then avoids a division by zero.
  return above.x > below.x ? below.y + (above.y - below.y) * (x - below.x) / (above.x - below.x) : below.y;
}

SampledCurve sampleBSpline(std::span<const ControlPoint> points, int32_t samplesPerUnit) {
  const ControlPoint first = points.front(), second = points[1];
  const ControlPoint last = points.back(), lastButOne = points[points.size() - 2];
  // Doubled and reflected ends make the spline leave them in the direction of their neighbours.
  std::vector<ControlPoint> extended{reflect(second, first), first};
  for (const ControlPoint& point : points) extended.push_back(point);
  extended.push_back(last);
  extended.push_back(reflect(lastButOne, last));

  std::vector<ControlPoint> samples;
  // The first segment, steered by the reflected point and the doubled end, starts a little before
  // the first point and passes through it at u = 0.5. The last one mirrors this.
  for (size_t segment = 0; segment + 4 <= extended.size(); ++segment) {
    const float width = extended[segment + 2].x - extended[segment + 1].x;
    // At 4097 samples per unit a segment 0.25 wide gets 1024. The segments at the doubled ends
    // have width 0 and fall back to 32.
    const auto wanted = width < 1 ? truncateTo<int32_t>(static_cast<float>(samplesPerUnit) * width) : 0;
    const int32_t count = std::max(wanted, kFewestSamples);
    for (int32_t i = 0; i < count; ++i)
      samples.push_back(splinePoint(&extended[segment], static_cast<float>(i) / static_cast<float>(count - 1)));
  }
  return {std::move(samples), {first, slopeBetween(first, second)}, {last, slopeBetween(lastButOne, last)}};
}

}  // namespace k7z
