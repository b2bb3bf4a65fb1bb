#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace k7z {

enum PixelFixKind : int32_t { PIXEL_FIX_USER = 1, PIXEL_FIX_SENSOR = 2 };

// A sensor site whose sample is to be replaced.
struct PixelFixEntry {
  int32_t kind = 0;  // A PixelFixKind.
  uint16_t x = 0;    // At full sensor resolution.
  uint16_t y = 0;
  uint16_t value = 0;  // A sensor point's correction value; 65535 means always fix. 0 for user points.
  uint16_t reserved = 0;
};
static_assert(sizeof(PixelFixEntry) == 12, "entries are copied as they are into GPU frame containers");

// Read-out repairs for the Bayer planes. The arrays go by plane: R, G1, B, G2.
struct FrameCorrection {
  std::array<uint32_t, 4> control{};
  std::array<int32_t, 4> planeMap = {0, 1, 2, 3};
  std::array<int32_t, 8> swapOffsets{};  // Two for each plane.
};

// The corrections that a sink's finish applies before anything else.
struct FrameDecodeOptions {
  static constexpr uint32_t kCorrectFrame = 1;
  static constexpr uint32_t kFixPixels = 2;

  uint32_t flags = 0;
  FrameCorrection frameCorrection;
  bool pixelFixMode = false;  // The list holds user points.
  float pixelFixParameter = 0;
  std::span<const PixelFixEntry> pixelFixEntries;  // The decode keeps the list alive.
};

}  // namespace k7z
