// This program's allocation functions, which the library uses too, can be made to refuse large requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace k7z::test {

// The large allocation with this number, counted from 0 and from now, fails. So does the one after it, in case the
// library makes room and tries again.
void failLargeAllocation(int64_t number);

// Lets all succeed again. True if one was refused.
bool stopFailingAllocations();

// The next allocation of exactly `size` bytes, at least 4 KiB, first runs `pause` on the thread that asks for it. This
// holds that thread up at a step of the library's that is known by the size it allocates.
void pauseAtAllocation(size_t size, std::function<void()> pause);

}  // namespace k7z::test
