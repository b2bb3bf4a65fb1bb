// The inverse transforms as a graph of planes that are never held whole. Each stage computes a row when it is asked
// for one, from rows of the stages before it, and remembers only its latest few. A row depends on nothing but its
// number, so decoding may start anywhere, and going down the picture computes every row once.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

#include "runtime/buffer_pool.h"

namespace k7z::jpegxs {

class RowStage {
 public:
  // Writes row y of `self`. It may ask `self` for rows that lie in other slots.
  using Compute = std::function<void(RowStage& self, int y, int32_t* out)>;

  // Row y is kept in slot y % slots: 1, 2 or 4.
  RowStage(int width, int height, int slots, Compute compute);

  int width() const { return width_; }
  int height() const { return height_; }

  // Rows above and below the plane are its first and last, and each row has its ends repeated once on either side.
  // The row stays valid until another takes its slot.
  const int32_t* row(int y);

 private:
  friend class RowPipeline;

  size_t stride() const;

  int width_;
  int height_;
  int slots_;
  Compute compute_;
  int32_t* storage_ = nullptr;
  std::array<int, 4> heldRows_{-1, -1, -1, -1};
};

// Owns the stages and one block of memory for all their rows.
class RowPipeline {
 public:
  RowStage& add(int width, int height, int slots, RowStage::Compute compute) {
    return stages_.emplace_back(width, height, slots, std::move(compute));
  }

  // Call it after the last add and before asking for a row.
  void allocate();

 private:
  std::deque<RowStage> stages_;
  PooledArray<int32_t> storage_;
};

}  // namespace k7z::jpegxs
