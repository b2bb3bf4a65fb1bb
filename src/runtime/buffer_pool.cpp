#include "runtime/buffer_pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "runtime/numbers.h"
#include "runtime/process_mutex.h"

// AddressSanitizer is told which part of a block is on loan, so that the pool hides no overrun from it.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

namespace k7z {
namespace {

// Room for the working set of a dual-exposure 8K decode.
constexpr size_t kMaxIdleBytes = size_t{1} << 30;
constexpr size_t kMaxIdleBlocks = 1024;

ProcessMutex poolMutex(LockRank::kBufferPool);
BufferPool::Usage poolUsage;
bool poolDestroyed = false;  // A host may close its decoders while the process exits.

struct IdleBlocks : std::vector<BufferPool::Block> {
  ~IdleBlocks() {
    const std::lock_guard lock(poolMutex);
    poolDestroyed = true;
  }
} idleBlocks;  // The least recently used first.

// Sizes within an eighth of each other share a capacity, so frames of varying compressed size reuse blocks too.
size_t capacityFor(size_t size) { return roundUp(size, std::max(kPageSize, std::bit_floor(size) / 8)); }

BufferPool::Block takeIdleBlock(size_t index) {
  BufferPool::Block block = std::move(idleBlocks[index]);
  idleBlocks.erase(idleBlocks.begin() + static_cast<ptrdiff_t>(index));
  poolUsage.idleBytes -= block.capacity;
  return block;
}

// The most recently used is the likeliest to be in cache.
BufferPool::Block reuse(size_t capacity) {
  const std::lock_guard lock(poolMutex);
  if (poolDestroyed) return {};
  for (size_t index = idleBlocks.size(); index-- > 0;) {
    if (idleBlocks[index].capacity != capacity) continue;
    poolUsage.loanedBytes += capacity;
    return takeIdleBlock(index);
  }
  return {};
}

BufferPool::Block allocate(size_t capacity) {
  void* memory = allocatePageAligned(capacity);
  if (!memory) {
    BufferPool::clear();
    memory = allocatePageAligned(capacity);
  }
  if (!memory) throw std::bad_alloc();
  BufferPool::Block block{PageAlignedBytes(static_cast<uint8_t*>(memory)), capacity};

  const std::lock_guard lock(poolMutex);
  if (!poolDestroyed) idleBlocks.reserve(kMaxIdleBlocks + 1);  // So that release() cannot fail.
  poolUsage.loanedBytes += capacity;
  ++poolUsage.allocations;
  return block;
}

}  // namespace

BufferPool::Block BufferPool::acquire(size_t size) {
  const size_t capacity = capacityFor(size);
  Block block = reuse(capacity);
  if (!block.memory) block = allocate(capacity);
  ASAN_POISON_MEMORY_REGION(block.memory.get(), capacity);
  ASAN_UNPOISON_MEMORY_REGION(block.memory.get(), size);
  return block;
}

void BufferPool::release(Block block) noexcept {
  if (!block.memory) return;
  ASAN_POISON_MEMORY_REGION(block.memory.get(), block.capacity);
  const std::lock_guard lock(poolMutex);
  poolUsage.loanedBytes -= block.capacity;
  if (poolDestroyed) return;
  poolUsage.idleBytes += block.capacity;
  idleBlocks.push_back(std::move(block));
  while (poolUsage.idleBytes > kMaxIdleBytes || idleBlocks.size() > kMaxIdleBlocks) takeIdleBlock(0);
}

void BufferPool::clear() {
  const std::lock_guard lock(poolMutex);
  if (!poolDestroyed) idleBlocks.clear();
  poolUsage.idleBytes = 0;
}

BufferPool::Usage BufferPool::usage() {
  const std::lock_guard lock(poolMutex);
  return poolUsage;
}

void BufferPool::fillIdleBlocks(uint8_t value) {
  const std::lock_guard lock(poolMutex);
  for (const Block& block : idleBlocks) {
    ASAN_UNPOISON_MEMORY_REGION(block.memory.get(), block.capacity);
    std::memset(block.memory.get(), value, block.capacity);
  }
}

}  // namespace k7z
