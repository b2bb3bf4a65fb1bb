#include "frame/lifecycle.h"

#include "runtime/buffer_pool.h"
#include "runtime/platform.h"

namespace k7z {

void warmUpLibrary() { processorCount(); }

void releaseGlobalRegistries() { BufferPool::clear(); }

}  // namespace k7z
