/*
 * Splits a sensor mosaic into four half-size planes, optionally square-root coded, and replaces
 * colour planes by their differences from a green prediction. Red and blue are predicted from both
 * greens, and the second green from the first alone. The differences overwrite the samples in
 * place, so the second green has to be converted last.
 */
#include <algorithm>
#include <cmath>

#include "support/clip_builder.h"

namespace k7z::test {
namespace {

enum PlaneIndex { kR, kG1, kB, kG2 };

// Predicts each plane from the greens exactly as the decoder does, edge rules included.
class GreenPredictor {
 public:
  explicit GreenPredictor(const CodecPlanes& planes)
      : planes_(planes),
        lastRow_(static_cast<int>(planes.height) - 1),
        lastColumn_(static_cast<int>(planes.width) - 1) {}

  // G2 lies in the middle of four G1 samples; past the last row or column the nearest one counts
  // again.
  int secondGreen(int r, int c) const {
    const int below = std::min(r + 1, lastRow_);
    const int right = std::min(c + 1, lastColumn_);
    return (g1(r, c) + g1(r, right) + g1(below, c) + g1(below, right)) >> 2;
  }

  int red(int r, int c) const {
    if (r == 0) return (g1(r, c) + g2(r, c)) >> 1;
    // In the last row the left G1 counts twice, even where a right one exists.
    const int right = r == lastRow_ || c == lastColumn_ ? c : c + 1;
    return (g1(r, c) + g1(r, right) + g2(r - 1, c) + g2(r, c)) >> 2;
  }

  int blue(int r, int c) const {
    if (r == lastRow_) return (g2(r, c) + g1(r, c)) >> 1;
    // The first row also takes G2 at column c twice, not only the first column.
    const int left = r == 0 || c == 0 ? c : c - 1;
    return (g2(r, left) + g2(r, c) + g1(r, c) + g1(r + 1, c)) >> 2;
  }

 private:
  int g1(int r, int c) const { return planes_.planes[kG1][r * planes_.width + c]; }
  int g2(int r, int c) const { return planes_.planes[kG2][r * planes_.width + c]; }

  const CodecPlanes& planes_;
  int lastRow_;
  int lastColumn_;
};

void storeAsDifferences(CodecPlanes& planes, PlaneIndex plane, int (GreenPredictor::*predict)(int, int) const) {
  const GreenPredictor predictor(planes);
  for (uint32_t r = 0; r < planes.height; ++r)
    for (uint32_t c = 0; c < planes.width; ++c) {
      uint16_t& sample = planes.planes[plane][r * planes.width + c];
      // Halving makes the signed difference fit 16 bits around 32768: sample 40000 with prediction
      // 30000 gives 37768. Division rounds towards zero, so a difference of -3 is stored as 32767.
      // The extremes are 1 and 65535.
      sample = static_cast<uint16_t>(32768 + (sample - (predictor.*predict)(r, c)) / 2);
    }
}

}  // namespace

CodecPlanes planesOfMosaic(const SensorMosaic& mosaic, const PlaneCoding& coding) {
  constexpr PlaneIndex kPlaneAt[2][2] = {{kG1, kR}, {kB, kG2}};
  CodecPlanes planes{.width = mosaic.width / 2, .height = mosaic.height / 2, .interPlaneMode = coding.interPlaneMode};
  // An odd last row or column of the mosaic is left out, as the planes need whole 2 x 2 cells.
  for (uint32_t y = 0; y < 2 * planes.height; ++y)
    for (uint32_t x = 0; x < 2 * planes.width; ++x) {
      const uint16_t value = mosaic.samples.at(size_t{y} * mosaic.width + x);
      planes.planes[kPlaneAt[y % 2][x % 2]].push_back(
          coding.squareRoot ? static_cast<uint16_t>(std::lround(std::sqrt(value * 65535.0))) : value);
    }

  // Red and blue must come first: their predictions read G2 as samples, which the step for mode 2
  // overwrites.
  if (coding.interPlaneMode >= 1) {
    storeAsDifferences(planes, kR, &GreenPredictor::red);
    storeAsDifferences(planes, kB, &GreenPredictor::blue);
  }
  if (coding.interPlaneMode == 2) storeAsDifferences(planes, kG2, &GreenPredictor::secondGreen);
  return planes;
}

ClipDescription clipOfMosaic(const SensorMosaic& mosaic, const FrameEncoder& encoder, const PlaneCoding& coding) {
  CodedPicture picture = encoder(planesOfMosaic(mosaic, coding));
  picture.interPlaneMode = coding.interPlaneMode;
  return {.pictures = {std::move(picture)}};
}

}  // namespace k7z::test
