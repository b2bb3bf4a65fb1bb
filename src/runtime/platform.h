// The few services that differ between operating systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace k7z {

inline constexpr size_t kPageSize = 4096;

// Page-aligned, uninitialised memory, rounded up to whole pages. Null on failure.
void* allocatePageAligned(size_t size);
void freePageAligned(void* memory);

struct PageDeleter {
  void operator()(void* memory) const { freePageAligned(memory); }
};
using PageAlignedBytes = std::unique_ptr<uint8_t[], PageDeleter>;

// The processors that this process may run on; at least 1.
unsigned processorCount();

// The machine-wide folder for application data, without a trailing slash.
std::string_view applicationDataFolder();

}  // namespace k7z
