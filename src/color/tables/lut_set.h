// All that an output kernel needs to turn linear camera values into output codes for one look.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "color/lut/lut3d.h"
#include "color/math/matrix.h"

namespace k7z {

struct ProcessingSettings;

// Tables are indexed by a 16-bit code.
inline constexpr size_t kCodeCount = 65536;
using ChannelTable = std::array<float, kCodeCount>;

// For red, green and blue. Channels with the same curve share one table.
using OutputTables = std::array<std::shared_ptr<const ChannelTable>, 3>;

// The half-float bit pattern of every 16-bit code. One spare entry lets a 32-bit gather read the last.
using HalfOutputTable = std::array<uint16_t, kCodeCount + 1>;

// The edge of LutSet::lut3d.
inline constexpr int kOutputLatticeEdge = 33;

// What the matrix of colour version 4 leaves under black, in 16-bit codes, for the kernel to take off.
inline constexpr float kVym2Pedestal = 64;

// Never changes once built, so any number of threads read it without a lock. Large tables are shared between the sets
// that agree on what they are built from, so from version 4 a change of white balance or exposure builds none.
struct LutSet {
  // Camera RGB to the working or output space, on 16-bit codes. Version 5 uses only the linear part.
  AffineMatrix matrix;

  // Red, green and blue levels at which a white clips: fractions of 65535 from version 4, codes before.
  Vec3 clipLevels;

  // Versions 4 and 5.

  // The largest is 1. The raw stage applies them in ProcessingSettings::premiumMode; otherwise `matrix` holds them.
  Vec3 whiteGains = Vec3::all(1);
  uint32_t blackLevel = 0;  // ProcessingSettings::sensorBlackLevel, in 12-bit codes.
  float scale = 0;          // From the output of `matrix`, as a fraction of 65535, to scene light.

  // Version 4. The three stages of the look follow the Qlog10 encoding, in this order.

  bool curvesEnabled = false;             // Apply the CDL slope, offset and power.
  bool matrix3Enabled = false;            // Apply `matrix3`.
  bool lut3dEnabled = false;              // Look up `lut3d`.
  Matrix3 matrix3 = Matrix3::identity();  // Saturation.
  std::shared_ptr<const Lut3D> lut3d;     // User LUT, curves and output transform; the identity when not enabled.
  float clipCode = 0;                     // Qlog10 code at which the first channel clips. 0 for movie clips.
  float cameraClipCode = 0;               // The same before `matrix`.

  // Versions 3 and 4, and only for kGammaFlatLinear, which the half-float pixel types use.
  std::shared_ptr<const HalfOutputTable> outputTable16;

  // Versions 1 to 3, unless `outputTable16` is set: values of 0..1, of which versions 1 and 2 fill the first 4096.
  // Version 5: values of 0..65535.
  OutputTables outputTables;

  bool hasOutputTables() const { return outputTables[0] && outputTables[1] && outputTables[2]; }
  std::array<const float*, 3> outputTableData() const {
    return {outputTables[0]->data(), outputTables[1]->data(), outputTables[2]->data()};
  }
};

// The tables for `settings`, from the process-wide cache or built now. Null when they cannot be built: an unknown
// colour version, gamma or calibration, or camera data that gives no finite matrix. Any thread may call it.
std::shared_ptr<const LutSet> acquireLutSet(const ProcessingSettings& settings);

// Builds a set without looking in the cache.
std::shared_ptr<const LutSet> buildLutSet(ProcessingSettings settings);

}  // namespace k7z
