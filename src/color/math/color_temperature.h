// Colour temperature and tint, to and from XYZ, by Robertson's isotemperature lines in the CIE 1960 uv plane.
#pragma once

#include "color/math/chromaticity.h"

namespace k7z {

inline constexpr float kMinKelvin = 1700;
inline constexpr float kMaxKelvin = 100000;
inline constexpr float kMaxTint = 100;

struct KelvinTint {
  float kelvin = 5600;
  // Distance from the Planckian locus in thousandths of a uv unit; positive is towards magenta.
  float tint = 0;

  bool operator==(const KelvinTint&) const = default;
};

// What the searches answer for a colour that has no temperature, such as black.
inline constexpr KelvinTint kUnknownWhite{6502, -2.3f};

// A million over x, which converts both ways; -1 unless x is positive.
constexpr float kelvinToMired(float x) { return x > 0 ? 1e6f / x : -1; }

// Kelvin is limited to 1700..100000, and the result to a region around the locus.
Chromaticity chromaticityFromKelvinTint(KelvinTint white);

// The same as an XYZ with Y = 1.
inline Vec3 xyzFromKelvinTint(KelvinTint white) { return xyzFromChromaticity(chromaticityFromKelvinTint(white)); }

// Kelvin lies in 1666.67..1000000 and tint in -100..100.
KelvinTint kelvinTintFromXyz(const Vec3& xyz);

// The temperature in mired without the limits of kelvinTintFromXyz: 0..1000.
float miredFromXyz(const Vec3& xyz);

}  // namespace k7z
