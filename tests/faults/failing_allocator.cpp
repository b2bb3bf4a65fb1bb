/*
 * Replaces the program's operator new and posix_memalign so that a test can refuse or hold up a
 * large request. Requests pass through one check, which lets small ones by, runs a waiting pause,
 * then counts down to the refusal. The counters are atomic, but the pause function is not, so its
 * size is stored last.
 */
#include "faults/failing_allocator.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace k7z::test {
namespace {

constexpr size_t kLarge = 4096;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

std::atomic<int64_t> successesLeft = kNever;
std::atomic<size_t> pausedSize = 0;
std::function<void()> pauseAction;

bool refuses(size_t size) {
  if (size < kLarge) return false;
  // The swap to 0 lets one thread claim the pause, and comes before the action runs, so a request
  // of that size inside the action does not start it again.
  if (size_t expected = size; pausedSize.compare_exchange_strong(expected, 0)) std::exchange(pauseAction, nullptr)();
  // The old value decides: after failLargeAllocation(2) the requests find 2, 1, 0, -1, -2, so the
  // third and fourth are refused.
  const int64_t left = successesLeft--;
  return left == 0 || left == -1;
}

// A request for 0 bytes asks for 1, because malloc(0) may return null, which would pass for a
// refusal.
void* allocate(size_t size) { return refuses(size) ? nullptr : std::malloc(size + (size == 0)); }

void* allocateOrThrow(size_t size) {
  if (void* memory = allocate(size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void failLargeAllocation(int64_t number) { successesLeft = number; }

bool stopFailingAllocations() { return successesLeft.exchange(kNever) < 0; }

void pauseAtAllocation(size_t size, std::function<void()> pause) {
  pausedSize = 0;  // No thread takes the action while it is replaced.
  pauseAction = std::move(pause);
  pausedSize = size;
}

}  // namespace k7z::test

void* operator new(size_t size) { return k7z::test::allocateOrThrow(size); }
void* operator new[](size_t size) { return k7z::test::allocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return k7z::test::allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return k7z::test::allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }

extern "C" __attribute__((visibility("default"))) int posix_memalign(void** memory, size_t alignment, size_t size) {
  static const auto real = reinterpret_cast<decltype(&posix_memalign)>(dlsym(RTLD_NEXT, "posix_memalign"));
  return k7z::test::refuses(size) ? ENOMEM : real(memory, alignment, size);
}

// TinyXML's parser loses the nodes that it has not yet linked when an allocation inside it throws. We cannot reach
// them.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libtinyxml\n";
}
