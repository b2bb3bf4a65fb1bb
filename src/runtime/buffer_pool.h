// Planes and scratch memory are borrowed from one process-wide pool, so that a steady decode neither allocates nor
// takes page faults. Safe on any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "runtime/platform.h"

namespace k7z {

class BufferPool {
 public:
  struct Block {
    PageAlignedBytes memory;
    size_t capacity = 0;
  };

  // Throws std::bad_alloc.
  static Block acquire(size_t size);
  static void release(Block block) noexcept;
  // Frees the blocks that are not on loan.
  static void clear();

  struct Usage {
    size_t loanedBytes = 0;
    size_t idleBytes = 0;
    size_t allocations = 0;  // Blocks taken from the system so far.
  };
  static Usage usage();
  // Overwrites the idle blocks, so that a test can show that old contents never reach a picture.
  static void fillIdleBlocks(uint8_t value);
};

// `size` page-aligned elements on loan from the pool. They hold whatever their last user left there.
template <class T>
class PooledArray {
  static_assert(std::is_trivially_copyable_v<T>);
  // An array of pointers is meant to take their size.
  static constexpr size_t kElementBytes = sizeof(T);  // NOLINT(bugprone-sizeof-expression)

 public:
  PooledArray() = default;
  explicit PooledArray(size_t size) : size_(size) {
    if (size > std::numeric_limits<size_t>::max() / 2 / kElementBytes) throw std::bad_alloc();
    if (size > 0) block_ = BufferPool::acquire(size * kElementBytes);
  }
  PooledArray(PooledArray&& other) noexcept : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0)) {}
  PooledArray& operator=(PooledArray&& other) noexcept {
    if (this != &other) {
      BufferPool::release(std::exchange(block_, std::move(other.block_)));
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~PooledArray() { BufferPool::release(std::move(block_)); }

  T* data() const { return reinterpret_cast<T*>(block_.memory.get()); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }
  T& operator[](size_t index) const { return data()[index]; }
  std::span<T> span() const { return {data(), size_}; }

 private:
  BufferPool::Block block_;
  size_t size_ = 0;
};

}  // namespace k7z
