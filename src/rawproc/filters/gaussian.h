// The weight tables of the smoothing and sharpening filters. They are small or quick to build, so each decode makes
// its own.
#pragma once

#include <array>
#include <span>

namespace k7z {

// A square kernel, indexed [row][column].
template <size_t kSize>
using SquareKernel = std::array<std::array<float, kSize>, kSize>;

// Samples the bell curve of area 1 at whole distances from element size / 2.
void buildGaussianTaps(std::span<float> taps, float sigma);

// The same, scaled to a sum of 1. Returns the sum before the scaling.
float buildNormalizedGaussianTaps(std::span<float> taps, float sigma);

// Sums to 1.
SquareKernel<5> buildGaussian5x5(float sigma);

// Not normalised.
SquareKernel<7> buildGaussian7x7(float sigma);

// A Gaussian plus `amount` times its difference from one that is wider by sigmaStep. Not normalised.
SquareKernel<7> buildSharpenKernel7x7(float sigma, float sigmaStep, float amount);

// The weight of a tap whose 12-bit guide value lies d below the centre's is table[kRangeTableCentre + d].
using RangeTable12 = std::array<float, 8192>;
inline constexpr int kRangeTableCentre = 4095;

// Weights fall as 2^(-2 steepness t^2), t being the difference as a share of the range, onto a ramp that runs from
// 1 / floorDivisor to 0.
void buildRangeTable(RangeTable12& table, float steepness, float floorDivisor);

}  // namespace k7z
