// The whole planes that a decode holds, and how work on them is spread over the cores.
#pragma once

#include <array>
#include <cstdint>

#include "image/plane.h"
#include "runtime/buffer_pool.h"
#include "runtime/function_ref.h"

namespace k7z {

using SamplePlane = Plane<uint16_t>;

// Planes of one size, on loan from the buffer pool and set to 0. Each has `border` more samples on every side, and
// after those each row has kRowSlack samples that belong to no one, so that row functions may read whole vectors.
// All the plane stages rely on that slack.
class PlaneStore {
 public:
  // Throws std::bad_alloc.
  PlaneStore(size_t count, size_t width, size_t height, size_t border = 0);

  // Without its border.
  SamplePlane operator[](size_t index) const {
    return first_.window(0, static_cast<ptrdiff_t>(index * rows_), first_.width, first_.height);
  }

 private:
  size_t rows_;  // Of each plane, border included.
  PooledArray<uint16_t> samples_;
  SamplePlane first_;
};

// Calls work(y) for each of `rows` rows, on all cores. The work must not throw.
void forEachRow(size_t rows, FunctionRef<void(size_t)> work);

// The same for items that are each worth a core, such as whole planes.
void forEachItem(size_t count, FunctionRef<void(size_t)> work);

}  // namespace k7z
