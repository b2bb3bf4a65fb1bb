#include "frame/lifecycle.h"

#include "decode/clip/pixel_fix_list.h"
#include "metadata/pixel_map_cache.h"
#include "runtime/buffer_pool.h"
#include "runtime/platform.h"

namespace k7z {

void warmUpLibrary() { processorCount(); }

void releaseGlobalRegistries() {
  ClipPixelFixRegistry::clear();
  PixelMapCache::clear();
  BufferPool::clear();
}

}  // namespace k7z
