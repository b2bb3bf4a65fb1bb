// This program's allocation functions, which the library uses too, can be made to refuse large requests.
#pragma once

#include <cstdint>

namespace k7z::test {

// The large allocation with this number, counted from 0 and from now, fails. So does the one after it, in case the
// library makes room and tries again.
void failLargeAllocation(int64_t number);

// Lets all succeed again. True if one was refused.
bool stopFailingAllocations();

}  // namespace k7z::test
