#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "metadata/pixel_map.h"

namespace k7z {

// Every segment of a clip, and every clip of a camera, carries the same compressed pixel map. The process-wide cache
// lets them share one decoded copy. Thread-safe.
class PixelMapCache {
 public:
  // How many maps are kept although no clip uses them.
  static constexpr size_t kMaxIdleMaps = 49;

  // The entries cached under the key, or else those that `expand` makes; null when it makes none.
  static std::shared_ptr<const PixelMapEntries> acquire(uint64_t key,
                                                        const std::function<std::optional<PixelMapEntries>()>& expand);
  // Forgets every map. Those in use live on until their last user is gone.
  static void clear();
};

}  // namespace k7z
