#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "runtime/buffer_pool.h"
#include "runtime/numbers.h"

namespace k7z::j2k {

// Hands out the many small arrays of one decode and gives them back all at once. It borrows chunks of one size, so
// frames of any content find theirs in the pool. For one thread at a time.
class Arena {
 public:
  // The elements hold whatever was there before.
  template <class T>
  std::span<T> reserve(size_t count, size_t alignment = alignof(T)) {
    static_assert(std::is_trivially_destructible_v<T>);
    const size_t size = count * sizeof(T);
    used_ = (used_ + alignment - 1) & ~(alignment - 1);
    if (chunks_.empty() || !fitsWithin(used_, size, chunks_.back().size())) {
      chunks_.emplace_back(std::max(size, kChunkSize));
      used_ = 0;
    }
    used_ += size;
    return {reinterpret_cast<T*>(chunks_.back().data() + used_ - size), count};
  }

  template <class T>
  std::span<T> make(size_t count) {
    const std::span<T> elements = reserve<T>(count);
    std::uninitialized_value_construct(elements.begin(), elements.end());
    return elements;
  }

 private:
  static constexpr size_t kChunkSize = 256 * 1024;

  std::vector<PooledArray<std::byte>> chunks_;
  size_t used_ = 0;  // Of the last chunk.
};

}  // namespace k7z::j2k
