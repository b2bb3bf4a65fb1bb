#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/grade_parameter_block.h"

namespace k7z {

struct LutSet;
class HighlightReconstructor;

// The layout of the host's buffer. Rows follow one another with no gap.
enum OutputFormatCode : int32_t {
  OUTPUT_BGRA8_BOTTOM_UP = 8,
  OUTPUT_BGRA_FLOAT_BOTTOM_UP = 9,
  OUTPUT_RGB16_PLANAR = 10,
  OUTPUT_BGRA8 = 13,
  OUTPUT_RGB16 = 14,
  OUTPUT_RGB_HALF = 15,
  OUTPUT_BGR8 = 16,
  OUTPUT_RGB10_PACKED = 17,
  OUTPUT_RGB16_BOTTOM_UP = 19,
  OUTPUT_RGB_HALF_BOTTOM_UP = 20,
  OUTPUT_RAW_PLANES = 21,
  OUTPUT_FORMAT_UNSET = 255,
};

// How decoded samples relate to light.
enum class SampleEncoding : int32_t {
  kLinear = 0,
  kSquareLaw65535 = 1,  // light = sample^2 / 65535
  kDctCurve = 2,        // The DCT codec's own; it turns this into kSquareLaw65535 when it initialises.
  kSquareLaw65536 = 3,  // light = sample^2 / 65536
};

// The 16-bit code to which the JPEG XS back-end moves a frame's recorded black. Later stages take off only this.
inline constexpr uint32_t kJpegXsDecodedBlack = 64;

// One frame's settings, on their way from the request through codec, sink and kernel. Stages write back into it
// between parallel phases, so it belongs to one decode. It owns nothing.
struct OutputJob {
  // What the codec must deliver: half the image at native size, otherwise the image's own size.
  size_t planeWidth = 0;
  size_t planeHeight = 0;
  size_t planeCount = 0;

  const LutSet* lutSet = nullptr;
  HighlightReconstructor* highlightReconstructor = nullptr;

  bool debFilter = false;           // Runs the plane filter and the extended demosaic passes.
  uint32_t detail = 2;              // 0..2
  int32_t denoise = 0;              // 0 (off)..6
  int32_t sharpness = 0;            // 0 (off), 1, 3 or 5
  int32_t flashingPixelAdjust = 0;  // 0 (off), 11, 5 or 3

  // 0: plain samples. 1: R and B hold differences against their greens. 2: G2 also holds one against G1.
  int32_t interPlaneMode = 0;
  SampleEncoding sampleEncoding = SampleEncoding::kLinear;
  int32_t colorVersion = 3;  // 1..5

  float highlightDesaturation = 0;
  float highlightAmount = 0;
  uint32_t blackLevel = 0;  // Of JPEG XS frames only.
  bool maskLineAdjust = false;

  bool lensCorrection = false;
  std::array<float, 2> lensCentre{};        // From the image's centre, in fractions of its width and height.
  std::array<float, 4> lensCoefficients{};  // Of r^4, r^3 and r^2, then the normalisation.

  // By channel. At colour version 4 they are the CDL's offset, power and slope.
  std::array<float, 3> lift = {0, 0, 0};
  std::array<float, 3> gamma = {1, 1, 1};
  std::array<float, 3> gain = {1, 1, 1};

  GradeParameterBlock gradeParameters = neutralGradeParameters();  // Colour version 5.

  void* outputBuffer = nullptr;
  OutputFormatCode outputFormat = OUTPUT_FORMAT_UNSET;
  bool linearSamples = false;  // The frame is JPEG XS.

  bool wantsFloatSamples() const { return colorVersion > 2; }
};

}  // namespace k7z
