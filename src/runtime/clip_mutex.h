#pragma once

#include "runtime/process_mutex.h"

namespace k7z {

// Serialises all access to clip files and their read buffers, and the whole of a synchronous decode.
// Not recursive, and never held across a host's completion callback. It comes first of the locks that a fork takes.
ProcessMutex& globalClipMutex();

}  // namespace k7z
