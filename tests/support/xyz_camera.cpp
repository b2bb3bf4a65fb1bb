/*
 * Makes clips whose samples are given directly as camera codes, with a calibration that is the
 * same for three illuminants.
 */
#include "support/xyz_camera.h"

#include <cmath>

namespace k7z::test {
namespace {

// The same gains, and the identity matrix, for each of illuminants A, D50 and D65.
std::vector<float> calibration() {
  constexpr float kWhites[9] = {1.0985f, 1, 0.3558f, 0.9642f, 1, 0.8251f, 0.9505f, 1, 1.0888f};
  std::vector<float> values(45);
  for (size_t i = 0; i < 9; ++i) {
    values[i] = static_cast<float>(kXyzCameraGains[i % 3]);
    // The diagonals of three 3x3 matrices that start at 9, 18 and 27: i = 4 sets value 22, the
    // centre of the second.
    values[9 + 9 * (i / 3) + 4 * (i % 3)] = 1;
    values[36 + i] = kWhites[i];
  }
  return values;
}

}  // namespace

Light greyUnder(double x, double y, double greenCode) {
  // Scales the chromaticity to a Y of greenCode, then divides out the gains. y must not be 0.
  return {greenCode * x / y / kXyzCameraGains[0], greenCode, greenCode * (1 - x - y) / y / kXyzCameraGains[2]};
}

ClipDescription clipOfCameraCodes(const Scene& codes, uint32_t width, uint32_t height) {
  constexpr int kChannelOfSite[2][2] = {{1, 0}, {2, 1}};
  SensorMosaic mosaic{width, height, {}};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double code = codes((x + 0.5) / width, (y + 0.5) / height)[kChannelOfSite[y & 1][x & 1]];
      // There is no clamp, so black plus code must fit 16 bits.
      mosaic.samples.push_back(static_cast<uint16_t>(std::lround(kXyzCameraBlack + code)));
    }
  }
  ClipDescription clip = clipOfMosaic(mosaic, jpeg2000Encoder());
  clip.pictures[0].blackLevel = static_cast<uint16_t>(kXyzCameraBlack / 16);
  clip.tags.u16(23, clip.pictures[0].blackLevel).u8(67, 16).u32(72, 1).floats(139, calibration()).u16(143, 30);
  return clip;
}

}  // namespace k7z::test
