// Include it after <hwy/highway.h>; it is compiled once for each SIMD target.
#if defined(K7Z_RAWPROC_FILTERS_RUNNING_MEAN_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef K7Z_RAWPROC_FILTERS_RUNNING_MEAN_INL_H
#undef K7Z_RAWPROC_FILTERS_RUNNING_MEAN_INL_H
#else
#define K7Z_RAWPROC_FILTERS_RUNNING_MEAN_INL_H
#endif

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {

// A weighted mean whose weights differ from lane to lane. It sums the samples' distances from a reference, which is one
// of them, so that rounding cannot truncate a flat area to one code less.
class RunningMean {
 public:
  HWY_INLINE explicit RunningMean(Floats reference)
      : reference_(reference), sum_(hn::Zero(kFloats)), total_(hn::Zero(kFloats)) {}

  HWY_INLINE void add(Floats sample, Floats weight) {
    sum_ = hn::MulAdd(sample - reference_, weight, sum_);
    total_ += weight;
  }

  // From the reference to the mean.
  HWY_INLINE Floats step() const { return sum_ / total_; }
  HWY_INLINE Floats value() const { return reference_ + step(); }

 private:
  Floats reference_;
  Floats sum_;
  Floats total_;
};

}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
