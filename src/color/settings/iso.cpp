/*
 * Snaps an ISO to the standard series and states what is left over in stops, that is, as the
 * base-2 logarithm of a ratio of ISOs.
 */
#include "color/settings/iso.h"

#include <algorithm>
#include <cmath>

#include "runtime/numbers.h"

namespace k7z {
namespace {

// Dividing by ln 2 turns the natural logarithm into base 2: a ratio of 4 gives 2 stops.
float stopsOfRatio(float ratio) { return std::log(ratio) / 0.6931472f; }

}  // namespace

uint16_t nearestStandardIso(uint64_t iso) {
  // The values are unsigned, so the smaller is taken from the larger; a plain difference would
  // wrap. The first minimum wins, so 90, equally far from 80 and 100, gives 80.
  return std::ranges::min(kStandardIsoValues, {},
                          [iso](uint64_t value) { return std::max(iso, value) - std::min(iso, value); });
}

SnappedIso snapIso(uint32_t iso) {
  const uint16_t standard = nearestStandardIso(iso);
  // A clip that states no ISO has no remainder either.
  return {standard, iso == 0 ? 0 : std::log2(static_cast<float>(iso) / standard)};
}

SnappedIso snapIsoToStandard(int32_t iso, float exposure) {
  constexpr int32_t kHighest = 2000;
  constexpr int32_t kMissingFromSeries = 64;
  const int64_t target = truncateTo<int32_t>(std::exp2(exposure) * static_cast<float>(iso));
  int32_t nearest = iso;
  int64_t nearestDistance = 2000;
  for (const int32_t value : kStandardIsoValues) {
    if (value == kMissingFromSeries || value > kHighest || std::abs(value - target) >= nearestDistance) continue;
    nearest = value;
    nearestDistance = std::abs(value - target);
  }
  // At ISO 800 and 2 stops the target is 3200. The nearest allowed value is 2000, which takes up
  // 1.32 stops and leaves 0.68. Without a positive ISO there is no ratio to take, so the exposure
  // stays whole.
  return {nearest, iso > 0 ? exposure - stopsBetween(iso, nearest) : exposure};
}

float stopsBetween(int32_t a, int32_t b) { return stopsOfRatio(static_cast<float>(b) / static_cast<float>(a)); }

float isoStopsFromReference(int32_t reference, int32_t iso) {
  return stopsOfRatio(static_cast<float>(iso) / (static_cast<float>(reference) * 320 / 800));
}

}  // namespace k7z
