#pragma once

#include <array>

#include "rawproc/image_source.h"
#include "runtime/buffer_pool.h"
#include "runtime/numbers.h"

namespace k7z {

// A plane on loan from the buffer pool, for a stage that writes every sample before it reads any. Unlike those of a
// PlaneStore, its samples start as whatever the pool's last user left. Each row is followed by kRowSlack spare ones.
template <typename Sample>
class WorkPlane : public Plane<Sample> {
 public:
  WorkPlane() = default;

  // Throws std::bad_alloc.
  explicit WorkPlane(ImageSize size)
      : Plane<Sample>{nullptr, size.width, size.height, strideOf(size)}, samples_(strideOf(size) * size.height) {
    this->data = samples_.data();
  }

 private:
  static size_t strideOf(ImageSize size) { return roundUp(size.width + kRowSlack, kRowSlack); }

  PooledArray<Sample> samples_;
};

template <typename Sample>
struct RgbWorkPlanes : std::array<WorkPlane<Sample>, 3> {
  explicit RgbWorkPlanes(ImageSize size) {
    for (WorkPlane<Sample>& plane : *this) plane = WorkPlane<Sample>(size);
  }

  template <typename Viewed>
  operator std::array<Plane<Viewed>, 3>() const {
    return {(*this)[0], (*this)[1], (*this)[2]};
  }
};

}  // namespace k7z
