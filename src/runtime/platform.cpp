/*
 * Provides page-aligned memory, the processor count and the application data folder, choosing
 * between systems at compile time. Memory comes from posix_memalign, so free can release it. The
 * processors are counted once, on first use.
 */
#include "runtime/platform.h"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <thread>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr size_t kHugePageSize = size_t{2} << 20;

unsigned countProcessors() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

void* allocatePageAligned(size_t size) {
  // Keeps the rounding up to whole pages from overflowing.
  if (size > std::numeric_limits<size_t>::max() / 2) return nullptr;
  // A size of 0 still gets one page, and 5000 becomes 8192.
  size = roundUp(std::max<size_t>(size, 1), kPageSize);
  const bool huge = size >= kHugePageSize;
  void* memory = nullptr;
  if (posix_memalign(&memory, huge ? kHugePageSize : kPageSize, size) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  // Walking down a plane's columns touches a new small page on every row.
  if (huge) madvise(memory, size, MADV_HUGEPAGE);
#endif
  return memory;
}

void freePageAligned(void* memory) { std::free(memory); }

unsigned processorCount() {
  // hardware_concurrency may answer 0 when it cannot tell.
  static const unsigned count = std::max(countProcessors(), 1u);
  return count;
}

std::string_view applicationDataFolder() {
#ifdef __APPLE__
  return "/Library/Application Support";
#else
  return "/var/lib";
#endif
}

}  // namespace k7z
