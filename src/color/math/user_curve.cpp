#include "color/math/user_curve.h"

#include <array>
#include <cmath>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr int32_t kSamplesPerUnit = 4097;
constexpr int32_t kFewestSamples = 32;

ControlPoint reflect(const ControlPoint& point, const ControlPoint& centre) {
  return {2 * centre.x - point.x, 2 * centre.y - point.y};
}

// The point at u, from 0 to 1, of the segment that `points[0..3]` steer.
ControlPoint splinePoint(const ControlPoint* points, float u) {
  const float v = 1 - u;
  const float u2 = u * u;
  const float u3 = u2 * u;
  const float weights[] = {v * v * v, 3 * u3 - 6 * u2 + 4, -3 * u3 + 3 * u2 + 3 * u + 1, u3};
  ControlPoint sum{0, 0};
  for (size_t i = 0; i < 4; ++i) sum = {sum.x + weights[i] * points[i].x, sum.y + weights[i] * points[i].y};
  return {sum.x / 6, sum.y / 6};
}

std::vector<ControlPoint> sampleSpline(const CurvePoints& curve) {
  const auto& [black, toe, mid, knee, white] = curve.points;
  // Doubled and reflected ends make the spline leave them in the direction of their neighbours.
  const std::array extended{reflect(toe, black), black, black, toe, mid, knee, white, white, reflect(knee, white)};
  std::vector<ControlPoint> samples;
  for (size_t segment = 0; segment + 4 <= extended.size(); ++segment) {
    const float width = extended[segment + 2].x - extended[segment + 1].x;
    const int32_t count =
        width < 1 ? std::max(truncateTo<int32_t>(kSamplesPerUnit * width), kFewestSamples) : kFewestSamples;
    for (int32_t i = 0; i < count; ++i)
      samples.push_back(splinePoint(&extended[segment], static_cast<float>(i) / static_cast<float>(count - 1)));
  }
  return samples;
}

float slopeBetween(const ControlPoint& a, const ControlPoint& b) {
  const float run = b.x - a.x;
  return (b.y - a.y) / (run < 0 ? std::min(run, -1e-5f) : std::max(run, 1e-5f));
}

// Evaluates the curve for arguments that never fall, in one pass over its samples.
class AscendingReader {
 public:
  explicit AscendingReader(const CurvePoints& curve)
      : first_(curve.points[0]),
        last_(curve.points[4]),
        startSlope_(slopeBetween(first_, curve.points[1])),
        endSlope_(slopeBetween(curve.points[3], last_)),
        samples_(sampleSpline(curve)) {}

  float operator()(float x) {
    if (x < first_.x) return first_.y + startSlope_ * (x - first_.x);
    if (x > last_.x) return last_.y + endSlope_ * (x - last_.x);
    while (samples_[next_].x < x && next_ + 1 < samples_.size()) ++next_;
    const ControlPoint below = next_ > 0 ? samples_[next_ - 1] : ControlPoint{0, 0};
    const ControlPoint above = samples_[next_];
    return above.x > below.x ? below.y + (above.y - below.y) * (x - below.x) / (above.x - below.x) : below.y;
  }

 private:
  ControlPoint first_;
  ControlPoint last_;
  float startSlope_;
  float endSlope_;
  std::vector<ControlPoint> samples_;
  size_t next_ = 0;
};

}  // namespace

UserCurve::UserCurve(const CurvePoints& curve) : table_(AscendingReader(curve)) {}

bool UserCurve::isIdentity(const CurvePoints& curve) {
  return std::ranges::all_of(curve.points,
                             [](const ControlPoint& point) { return std::abs(point.x - point.y) <= 1e-5f; });
}

}  // namespace k7z
