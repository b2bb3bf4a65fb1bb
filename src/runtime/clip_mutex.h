#pragma once

#include <mutex>

namespace k7z {

// Serialises all access to clip files and their read buffers, and the whole of a synchronous decode.
// Not recursive, and never held across a host's completion callback. Lock order: this, a table cache, the LUT registry.
std::mutex& globalClipMutex();

}  // namespace k7z
