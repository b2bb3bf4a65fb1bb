#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace k7z {

// Bits 0..3 of an entry are its level, bits 4..17 its y and bits 18..31 its x.
using PixelMapEntries = std::vector<uint32_t>;

// A sensor pixel in image coordinates. It may lie outside the image.
struct PixelMapPoint {
  int32_t x = 0;
  int32_t y = 0;
  uint16_t value = 0;  // 0 never needs correction, 0xFFFF always does

  bool operator==(const PixelMapPoint&) const = default;
};

// The camera's list of sensor pixels that need correction. Copies are cheap and share their entries, which stay
// valid for as long as any copy lives.
struct PixelMap {
  // Decodes the payload of a pixel-map atom (its head excluded); nothing when the payload is malformed.
  static std::optional<PixelMap> decode(std::span<const uint8_t> payload);

  uint32_t count() const { return entries ? static_cast<uint32_t>(entries->size()) : 0; }
  // Nothing when the index is not below `count()`.
  std::optional<PixelMapPoint> entryAt(uint32_t index) const;

  uint16_t width = 0;  // of the sensor grid
  uint16_t height = 0;
  uint16_t originX = 0;  // of the image on that grid
  uint16_t originY = 0;
  uint32_t scale = 0;
  uint32_t minimumLevel = 0;  // the lowest level that is corrected
  float fixParameter = 0;
  std::shared_ptr<const PixelMapEntries> entries;  // null when the clip has no map
};

}  // namespace k7z
