// The bytes that this program holds on the heap: what it has allocated and not yet freed, the library's threads
// included. Unlike the allocator's own statistics, it leaves out memory that is free but parked in a thread's
// allocation cache or spent on starting a new arena, which grow with the number of threads that happen to overlap.
#pragma once

#include <cstddef>

namespace k7z::test {

size_t liveHeapBytes();

}  // namespace k7z::test
