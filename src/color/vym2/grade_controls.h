// The user's grade in colour version 4, which works on Qlog10 codes: CDL, saturation, user LUT, then curves.
#pragma once

#include "color/lut/lut_registry.h"
#include "color/settings/controls.h"

namespace k7z {

struct GradeCurves {
  float contrast = 0;
  CurvePoints luma = kIdentityCurve;  // On rollOffLogEncode values, before the contrast.
  std::array<CurvePoints, 3> channels{kIdentityCurve, kIdentityCurve, kIdentityCurve};  // On linear light, after it.

  bool operator==(const GradeCurves&) const = default;
};

struct GradeControls {
  ChannelGrades cdl = kNeutralChannelGrades;
  float saturation = 1;
  std::shared_ptr<const LoadedLut> userLut;
  GradeCurves curves;

  // Values within 0.001 of neutral count as neutral, which spares the kernels a stage.
  bool hasCdl() const;
  bool hasSaturation() const;

  Matrix3 saturationMatrix() const;

  // The CDL of one channel. Values that are not positive skip the power.
  float applyCdl(size_t channel, float code) const;

  // The user LUT and the curves, from Qlog10 to Qlog10.
  Lut3D bakeLattice(int edge) const;
};

}  // namespace k7z
