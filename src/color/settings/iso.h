// The ISO series, and distances in stops.
#pragma once

#include <array>
#include <cstdint>

namespace k7z {

inline constexpr std::array<uint16_t, 28> kStandardIsoValues{
    50,   64,   80,   100,  125,  160,  200,  250,  320,  400,   500,   640,   800,   1000,
    1280, 1600, 2000, 2500, 3200, 4000, 5000, 6400, 8000, 10000, 12800, 16000, 20000, 25600};

// A sensitivity as a standard ISO and what remains of it in stops.
struct SnappedIso {
  int32_t iso = 0;
  float stops = 0;
};

// The nearest of kStandardIsoValues; the lower of two that are equally near.
uint16_t nearestStandardIso(uint64_t iso);

// nearestStandardIso with the remainder, log2(iso / standard).
SnappedIso snapIso(uint32_t iso);

// The first camera's rule: moves `exposure` stops into the ISO as far as its 16 values up to 2000 allow. An ISO that
// ends up 2000 or more from all of them stays as it is.
SnappedIso snapIsoToStandard(int32_t iso, float exposure);

// log2(b / a).
float stopsBetween(int32_t a, int32_t b);

// Stops from the first generation's unity gain, which is ISO 320 on a sensor whose reference is 800.
float isoStopsFromReference(int32_t reference, int32_t iso);

}  // namespace k7z
