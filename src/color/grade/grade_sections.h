// The paint controls of a broadcast camera, as it records them. 10000 stands for 1 unless a field says otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace k7z {

// The bits of a GradeSectionMask. Black and white gain have none: they always apply.
enum GradeSection : uint16_t {
  GRADE_PRESENT = 1 << 0,
  GRADE_FLARE = 1 << 1,
  GRADE_DETAIL = 1 << 2,
  GRADE_SATURATION = 1 << 3,
  GRADE_LOW_KEY_SATURATION = 1 << 4,
  GRADE_KNEE_SATURATION = 1 << 5,
  GRADE_GAMMA = 1 << 6,
  GRADE_BLACK_GAMMA = 1 << 7,
  GRADE_WHITE_CLIP = 1 << 8,
  GRADE_KNEE = 1 << 9,
  GRADE_MULTI_MATRIX = 1 << 10,
  GRADE_USER_MATRIX = 1 << 11,
  GRADE_DETAIL_DEPTH = 1 << 12,
};

// Which sections the camera had switched on.
using GradeSectionMask = uint16_t;

// A control with a master knob and one for each channel; a channel's setting is the sum of the two.
struct PaintLevels {
  int32_t master = 0;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;

  bool operator==(const PaintLevels&) const = default;
};

struct GammaSection {
  int32_t step = 0;  // In hundredths.
  PaintLevels levels;

  bool operator==(const GammaSection&) const = default;
};

struct BlackGammaSection {
  PaintLevels levels;
  int32_t range = 0;  // 0..3: low, low mid, high mid, high.

  bool operator==(const BlackGammaSection&) const = default;
};

// Green into red, blue into red, red into green, blue into green, red into blue, green into blue.
using UserMatrixSection = std::array<int32_t, 6>;

struct MultiMatrixAxis {
  int32_t phase = 0;
  int32_t saturation = 0;
};

inline constexpr size_t kHueAxisCount = 16;
using MultiMatrixSection = std::array<MultiMatrixAxis, kHueAxisCount>;

// Each value runs from -10000 to 10000.
struct DetailSection {
  int32_t level = 0;
  int32_t limit = 0;
  int32_t white = 0;
  int32_t black = 0;
  int32_t crisp = 0;
  int32_t depth = 0;
};

}  // namespace k7z
