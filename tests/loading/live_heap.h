// The bytes that this program holds on the heap: what it has allocated and not yet freed, the library's threads
// included. Unlike the allocator's own statistics, it leaves out memory that is free but parked in a thread's
// allocation cache or spent on starting a new arena, which grow with the number of threads that happen to overlap.
#pragma once

#include <cstddef>

namespace k7z::test {

// The sanitizers replace the allocator and check their heaps at exit; under them nothing is counted here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kHeapIsCounted = false;
#else
constexpr bool kHeapIsCounted = true;
#endif

size_t liveHeapBytes();

}  // namespace k7z::test
