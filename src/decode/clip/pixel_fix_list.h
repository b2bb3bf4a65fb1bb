#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/frame_decode_options.h"
#include "metadata/clip_info.h"

namespace k7z {

// The sensor sites that a decode repairs. It never changes once built; handles and running decodes share it.
struct PixelFixList {
  // Points outside the image are left out.
  static std::shared_ptr<const PixelFixList> build(std::span<const PixelFixEntry> userPoints, const PixelMap& map,
                                                   uint32_t width, uint32_t height);

  std::span<const PixelFixEntry> userPoints() const { return std::span(entries).first(userPointCount); }
  std::span<const PixelFixEntry> sensorPoints() const { return std::span(entries).subspan(userPointCount); }

  // Makes a decode with these options repair the sites. The list must outlive that decode.
  void attachTo(FrameDecodeOptions& options) const;

  std::vector<PixelFixEntry> entries;  // The user's points, then those of the camera's pixel map.
  size_t userPointCount = 0;
  float fixParameter = 0;
};

// The latest list of each clip, by identifier, for handles opened later and for its frames decoded from memory.
// Safe on any thread.
class ClipPixelFixRegistry {
 public:
  static std::shared_ptr<const PixelFixList> find(const ClipUuid& clip);
  // An identifier of zeros names no clip, and is ignored.
  static void store(const ClipUuid& clip, std::shared_ptr<const PixelFixList> list, bool replace);
  static void clear();
};

}  // namespace k7z
