// Bakes the VYM2 output transform, whose input is always ZAVWideGamutRGB as Qlog10 codes, into tables.
#pragma once

#include "color/lut/lut3d.h"
#include "color/tables/lut_set.h"
#include "color/vym2/output_settings.h"

namespace k7z {

// The stages of a display output, in order: tone map, look, a slight desaturation, soft clip, output gamut, gamut
// toe, the soft clip undone, highlight shoulder, encoding. A scene-referred output has only gamut, toe and encoding.
class LutBuilder {
 public:
  explicit LutBuilder(const OutputTransformSettings& settings);

  // For decodes: through the shared tables. Each runs the entries of `source` through the transform.

  Lut3D bakeOutputLattice(Lut3D source) const;
  // Stops before the shoulder and gives Qlog10 codes again, for buildOutputHalfTable to finish.
  Lut3D bakeGradeLattice(Lut3D source) const;
  void buildOutputHalfTable(HalfOutputTable& table) const;

  // For exports: evaluated directly.

  Lut3D bakeExportLattice(int edge) const;
  // Leaves the tone map to buildContrastCurve1D, which comes first.
  Lut3D bakeExportLatticeNoContrast(int edge) const;
  // The tone map from Qlog10 to Qlog10 times `scale`; the plain ramp from 0 to 1 for an output that has none.
  // `values` has at least two entries.
  void buildContrastCurve1D(std::span<float> values, float scale) const;

 private:
  bool hasToneMap() const;
  template <typename Curves>
  Vec3 toOutputGamut(const Vec3& linear, const Curves& curves) const;
  template <typename Curves>
  Vec3 toDisplayGamut(const Vec3& linear, const Curves& curves) const;
  void renderTabled(Lut3D& lattice) const;
  Lut3D finishDirectly(Lut3D lattice) const;

  OutputTransformSettings settings_;
  Matrix3 rollOffMatrix_;
  Matrix3 outputGamutMatrix_;
};

// From Qlog10 codes to linear light with the look applied. Built once.
const Lut3D& lookLattice();

}  // namespace k7z
