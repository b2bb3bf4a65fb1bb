// The tables of the Velmotion blend. It softly compresses both exposures, adds them, and asks which single light would
// have given that sum; so where the first exposure clips, the second goes on telling lights apart.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace k7z {

struct ProcessingSettings;

// Every table is indexed by a half-float code. Never changes once built.
struct HalfFloatLutSet {
  // The exposures are decoded at this ISO, with no other change of exposure.
  static constexpr uint32_t kInputIso = 800;

  std::vector<float> compressCurve;      // Takes 1 to 0.5, and never passes 0.8.
  std::vector<uint16_t> mergedToLinear;  // From the sum to the light, with the look's ISO and exposure.

  // The look. All are empty for linear output. Its curves are those of a version-3 decode, so they apply ISO and
  // exposure a second time. Stored looks may allow for that, so it stays.

  std::vector<uint16_t> logBlend;  // Towards a logarithm as the bias falls. Also empty from a bias of 1 up.
  std::array<std::vector<uint16_t>, 3> outputCurves;
  std::vector<uint16_t> halfTo16;  // 0..1 to 0..65535.
};

// The tables for `settings` with their `blendBias` and `exposureStops`, from the process-wide cache or built now. Null
// when the look has no colour-version-3 curves. Any thread may call it.
std::shared_ptr<const HalfFloatLutSet> acquireHalfFloatLutSet(const ProcessingSettings& settings);

}  // namespace k7z
