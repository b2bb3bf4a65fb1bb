#pragma once

#include <cstdint>
#include <vector>

namespace k7z::j2k {

// One step of the synthesis, with s the sum of a sample's two neighbours:
// irreversible x -= weight * s; reversible x -= (weight * s + offset) >> shift, the weight being whole.
struct LiftingStep {
  float weight = 0;
  int32_t offset = 0;
  int shift = 0;
};

// A symmetric wavelet kernel. Its steps work on even and odd samples in turn, and edges are mirrored.
struct LiftingKernel {
  bool reversible = false;
  int firstParity = 0;  // 0: the first step changes the even samples.
  float scale = 1;      // Before the steps, even samples are multiplied and odd ones divided by it.
  std::vector<LiftingStep> steps;

  int parityOfStep(size_t step) const { return (firstParity + static_cast<int>(step)) & 1; }

  static LiftingKernel irreversible97() {
    return {.scale = 1.230174104914001f,
            .steps = {{0.443506852043971f}, {0.882911075530934f}, {-0.052980118572961f}, {-1.586134342059924f}}};
  }
  static LiftingKernel reversible53() { return {.reversible = true, .steps = {{1, 2, 2}, {-1, 1, 1}}}; }
};

}  // namespace k7z::j2k
