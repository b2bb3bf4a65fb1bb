#include "rawproc/planes/listed_pixels.h"

#include <algorithm>

#include "runtime/feature_flags.h"

namespace k7z {
namespace {

constexpr uint16_t kAlwaysFix = 65535;

// Steps in the mosaic, {right, down}.
using Neighbourhood = std::array<std::array<int, 2>, 8>;
constexpr Neighbourhood kOwnPlane = {{{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}}};
constexpr Neighbourhood kBothGreens = {{{-1, -1}, {0, -2}, {1, -1}, {-2, 0}, {2, 0}, {-1, 1}, {0, 2}, {1, 1}}};

uint16_t& sampleAt(const BayerPlanes& planes, int x, int y) { return planes.ofSite(x, y).row(y >> 1)[x >> 1]; }

uint16_t medianAround(const BayerPlanes& planes, const PixelFixEntry& entry, const Neighbourhood& steps) {
  std::array<uint16_t, 8> samples;
  for (size_t i = 0; i < steps.size(); ++i) samples[i] = sampleAt(planes, entry.x + steps[i][0], entry.y + steps[i][1]);
  return median8(samples);
}

SiteColor colorOf(const PixelFixEntry& entry) { return colorOfSite(entry.x, entry.y); }

void fixUserPoint(const BayerPlanes& planes, const PixelFixEntry& entry) {
  sampleAt(planes, entry.x, entry.y) = medianAround(planes, entry, colorOf(entry) == kGreen ? kBothGreens : kOwnPlane);
}

// A sensor's weak pixel shows only in the dark, and by a bounded amount; a larger step is detail of the scene.
void fixSensorPoint(const BayerPlanes& planes, const PixelFixEntry& entry, float threshold) {
  uint16_t& sample = sampleAt(planes, entry.x, entry.y);
  if (entry.value != kAlwaysFix && sample >= entry.value) return;
  const uint16_t median = medianAround(planes, entry, kOwnPlane);
  const float value = sample, excess = value - median;
  if (entry.value == kAlwaysFix || (excess > value * threshold && excess < 8847225 / value)) sample = median;
}

}  // namespace

uint16_t median8(std::array<uint16_t, 8> samples) {
  std::ranges::sort(samples);
  return static_cast<uint16_t>((samples[3] + samples[4]) / 2);
}

void fixListedPixels(const BayerPlanes& planes, const FrameDecodeOptions& options) {
  if (getFeatureFlag(FLAG_PIXEL_CORRECTION_MODE) != 0) return;
  // A fix reads its own colour only, so the colours can go side by side.
  forEachItem(3, [&](size_t color) {
    for (const PixelFixEntry& entry : options.pixelFixEntries) {
      if (colorOf(entry) != color || entry.x / 2u >= planes.width() || entry.y / 2u >= planes.height()) continue;
      if (entry.kind == PIXEL_FIX_USER && options.pixelFixMode) fixUserPoint(planes, entry);
      if (entry.kind == PIXEL_FIX_SENSOR) fixSensorPoint(planes, entry, options.pixelFixParameter);
    }
  });
}

}  // namespace k7z
