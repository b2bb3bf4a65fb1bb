// Curves that are known by their samples, for filling tables.
#pragma once

#include <k7z/processing.h>

#include <cstdint>
#include <span>
#include <vector>

namespace k7z {

// Joins its samples by straight lines. It is read in one pass over them, so its arguments must never fall.
class SampledCurve {
 public:
  // Beyond an end the curve goes on straight.
  struct End {
    ControlPoint point;
    float slope;
  };

  // The samples are in order of x, and cover the range between the ends.
  SampledCurve(std::vector<ControlPoint> samples, End first, End last)
      : samples_(std::move(samples)), first_(first), last_(last) {}

  float operator()(float x);

 private:
  std::vector<ControlPoint> samples_;
  End first_;
  End last_;
  size_t next_ = 0;
};

// A uniform cubic B-spline, which passes through the first and last of at least two points and near the others. Each
// segment gets `samplesPerUnit` samples for a width of 1, and never fewer than 32.
SampledCurve sampleBSpline(std::span<const ControlPoint> points, int32_t samplesPerUnit);

}  // namespace k7z
