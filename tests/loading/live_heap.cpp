/*
 * Keeps one atomic total of usable heap bytes by putting its own malloc family in front of the C
 * library's __libc_ entry points. New blocks pass through counted() on the way out and uncount()
 * before release, while realloc settles both sides itself. The aligned variants go through
 * memalign and reallocarray through realloc, so a block is added once. In sanitizer builds none of
 * this is compiled and the total reads as zero.
 */
#include "loading/live_heap.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

// This program's allocation functions, which the library uses too, pass every request to the C library's and count
// the usable size of each block between its allocation and its release.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* memory);
}

namespace {

std::atomic<size_t> live;

void* counted(void* memory) {
  if (memory) live.fetch_add(malloc_usable_size(memory), std::memory_order_relaxed);
  return memory;
}

void uncount(void* memory) {
  if (memory) live.fetch_sub(malloc_usable_size(memory), std::memory_order_relaxed);
}

}  // namespace

size_t k7z::test::liveHeapBytes() { return live.load(); }

#define K7Z_ALLOCATOR extern "C" __attribute__((visibility("default")))

K7Z_ALLOCATOR void* malloc(size_t size) { return counted(__libc_malloc(size)); }
K7Z_ALLOCATOR void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
K7Z_ALLOCATOR void free(void* memory) {
  // The size must be read before the release, because malloc_usable_size needs a live block.
  uncount(memory);
  __libc_free(memory);
}

K7Z_ALLOCATOR void* realloc(void* memory, size_t size) {
  // Taken first, since the old block may be gone once __libc_realloc returns.
  const size_t before = memory ? malloc_usable_size(memory) : 0;
  void* moved = __libc_realloc(memory, size);
  if (moved || size == 0) live.fetch_sub(before, std::memory_order_relaxed);  // A failed one leaves the old block.
  return counted(moved);
}

K7Z_ALLOCATOR void* reallocarray(void* memory, size_t count, size_t size) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(memory, bytes);
}

K7Z_ALLOCATOR void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
K7Z_ALLOCATOR void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
K7Z_ALLOCATOR void* valloc(size_t size) { return memalign(sysconf(_SC_PAGESIZE), size); }

K7Z_ALLOCATOR void* pvalloc(size_t size) {
  const size_t page = sysconf(_SC_PAGESIZE);
  // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 9095 / 4096 = 2 pages, or 8192
  // bytes.
  return memalign(page, (size + page - 1) / page * page);
}

K7Z_ALLOCATOR int posix_memalign(void** memory, size_t alignment, size_t size) {
  // The second test rejects multiples that are not powers of two: 24 & 23 is 16, so 24 fails.
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (!block) return ENOMEM;
  *memory = block;
  return 0;
}

#else

size_t k7z::test::liveHeapBytes() { return 0; }

#endif
