#include "rawproc/planes/plane_store.h"

#include <algorithm>
#include <new>
#include <tuple>

#include "kernels/rows.h"
#include "runtime/job_engine.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// Keeps every size and index far from overflow. No sensor comes near it.
constexpr size_t kMaxPlaneSide = size_t{1} << 20;

constexpr size_t kBandHeight = 16;

}  // namespace

PlaneStore::PlaneStore(size_t count, size_t width, size_t height, size_t border) : rows_(height + 2 * border) {
  if (width > kMaxPlaneSide || height > kMaxPlaneSide) throw std::bad_alloc();
  const size_t stride = roundUp(width + 2 * border + kRowSlack, kRowSlack);
  samples_ = PooledArray<uint16_t>(count * rows_ * stride);
  first_ = {samples_.data() + border * stride + border, width, height, stride};
  // A damaged frame may leave samples undelivered, and those must not show an earlier picture.
  forEachRow(count * rows_, [&](size_t y) { std::fill_n(samples_.data() + y * stride, stride, 0); });
}

void forEachRow(size_t rows, FunctionRef<void(size_t)> work) {
  std::ignore = splitRows(rows, kBandHeight, [work](RowRange band) noexcept {
    for (size_t y = band.first; y < band.end; ++y) work(y);
  });
}

void forEachItem(size_t count, FunctionRef<void(size_t)> work) {
  std::ignore = parallelFor(count, [work](size_t i) noexcept { work(i); });
}

}  // namespace k7z
