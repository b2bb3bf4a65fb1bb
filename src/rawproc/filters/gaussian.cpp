/*
 * Computes filter weights from the Gaussian density and a table of range weights. The square
 * kernels are products of one set of taps with itself, and sharpening is built from two such
 * kernels. Only some results are scaled to a sum of 1, so callers must know which kind they hold.
 */
#include "rawproc/filters/gaussian.h"

#include <cmath>
#include <numeric>

namespace k7z {
namespace {

template <size_t kSize>
SquareKernel<kSize> buildGaussianKernel(float sigma) {
  std::array<float, kSize> taps;
  buildGaussianTaps(taps, sigma);
  SquareKernel<kSize> kernel;
  for (size_t r = 0; r < kSize; ++r) {
    for (size_t c = 0; c < kSize; ++c) kernel[r][c] = taps[r] * taps[c];
  }
  return kernel;
}

}  // namespace

// These are samples of the density, whose sum is only near 1: for sigma 1 the middle tap is 0.399.
// `sigma` must not be 0, as it divides.
void buildGaussianTaps(std::span<float> taps, float sigma) {
  const size_t centre = taps.size() / 2;
  for (size_t k = 0; k < taps.size(); ++k) {
    const float d = static_cast<float>(k) - static_cast<float>(centre);
    taps[k] = std::pow(2.7182817f, -d * d / (2 * sigma * sigma)) / (sigma * 2.5066283f);
  }
}

// Returns the sum from before the division, with which a caller can undo the scaling.
float buildNormalizedGaussianTaps(std::span<float> taps, float sigma) {
  buildGaussianTaps(taps, sigma);
  const float sum = std::accumulate(taps.begin(), taps.end(), 0.0f);
  for (float& tap : taps) tap /= sum;
  return sum;
}

SquareKernel<5> buildGaussian5x5(float sigma) {
  SquareKernel<5> kernel = buildGaussianKernel<5>(sigma);
  float sum = 0;
  for (const auto& row : kernel) sum = std::accumulate(row.begin(), row.end(), sum);
  for (auto& row : kernel) {
    for (float& weight : row) weight /= sum;
  }
  return kernel;
}

// Unlike the 5x5 kernel, this one is not scaled to a sum of 1.
SquareKernel<7> buildGaussian7x7(float sigma) { return buildGaussianKernel<7>(sigma); }

SquareKernel<7> buildSharpenKernel7x7(float sigma, float sigmaStep, float amount) {
  SquareKernel<7> kernel = buildGaussian7x7(sigma);
  const SquareKernel<7> wider = buildGaussian7x7(sigma + sigmaStep);
  for (size_t r = 0; r < 7; ++r) {
    // Adds `amount` times what the wider blur removes beyond the narrower one; an amount of 0
    // leaves the plain blur.
    for (size_t c = 0; c < 7; ++c) kernel[r][c] += amount * (kernel[r][c] - wider[r][c]);
  }
  return kernel;
}

void buildRangeTable(RangeTable12& table, float steepness, float floorDivisor) {
  const float floor = 1 / floorDivisor;
  for (int i = 0; i <= kRangeTableCentre; ++i) {
    const float t = static_cast<float>(i) / kRangeTableCentre;
    // The term in t cancels the floor at the far end. With steepness 2 and divisor 10, the weight
    // falls from 0.9 * 1.1 = 0.99 at t = 0 to 0.9 * 0.0625 = 0.056 at t = 1.
    const float weight = (1 - floor) * (floor + std::exp2(-2 * steepness * t * t) - t / floorDivisor);
    // Fills both halves outwards from the middle, 2 * kRangeTableCentre + 2 entries in all, which
    // the table must hold.
    table[kRangeTableCentre - i] = table[kRangeTableCentre + 1 + i] = weight;
  }
}

}  // namespace k7z
