// A function sampled evenly over a range.
#pragma once

#include <vector>

#include "runtime/numbers.h"

namespace k7z {

class RangeTable {
 public:
  // `count` is at least 2. Beyond the range the table continues with the slopes of its end entries.
  template <typename Function>
  RangeTable(size_t count, float low, float high, Function function) : low_(low), high_(high), values_(count) {
    for (size_t i = 0; i < count; ++i) values_[i] = function(inputOf(i));
    lowSlope_ = slopeAfter(0);
    highSlope_ = slopeAfter(count - 2);
  }

  // Continues with these slopes instead.
  RangeTable withSlopes(float lowSlope, float highSlope) && {
    lowSlope_ = lowSlope;
    highSlope_ = highSlope;
    return std::move(*this);
  }

  // The entry at or below x, without interpolation; an end entry outside the range.
  float lookup(float x) const {
    return values_[truncateInto<int32_t>((x - low_) / (high_ - low_) * lastIndex(), 0,
                                         static_cast<int32_t>(values_.size() - 1))];
  }

  float lookupExtended(float x) const {
    if (x < low_) return values_.front() + lowSlope_ * (x - low_);
    if (x > high_) return values_.back() + highSlope_ * (x - high_);
    return lookup(x);
  }

 private:
  float lastIndex() const { return static_cast<float>(values_.size() - 1); }
  float inputOf(size_t i) const { return low_ + static_cast<float>(i) / lastIndex() * (high_ - low_); }
  float slopeAfter(size_t i) const { return (values_[i + 1] - values_[i]) / (inputOf(i + 1) - inputOf(i)); }

  float low_;
  float high_;
  float lowSlope_;
  float highSlope_;
  std::vector<float> values_;
};

}  // namespace k7z
