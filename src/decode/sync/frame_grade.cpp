/*
 * Unpacks the camera's grade record once and passes it on in two stages: black gamma, gamma and
 * user matrix go into the table settings, then the finished tables return their white gains and
 * scale for the parameter block.
 */
#include "decode/sync/frame_grade.h"

#include "color/grade/grade_parameters.h"
#include "color/settings/processing_settings.h"
#include "color/tables/lut_set.h"

namespace k7z {

FrameGrade::FrameGrade(GradeSectionMask mask, const CameraGradeRecord& record, bool detailForm) : mask_(mask) {
  applyGradeRecord(grade_, mask, record, detailForm);
}

void FrameGrade::addTo(ProcessingSettings& settings) const {
  const auto [blackGamma, gamma, userMatrix] = readGradeResults(grade_);
  settings.gradeSectionMask = mask_;
  settings.blackGammaSection = blackGamma;
  settings.gammaSection = gamma;
  settings.userMatrixSection = userMatrix;
}

GradeParameterBlock FrameGrade::parameters(int32_t gammaCode, const LutSet& tables) const {
  // The curve and gains go into a copy, so each call starts from the record's own grade.
  GradeSettings grade = grade_;
  grade.selectOutputCurve(gammaCode);
  grade.applyGainRatios(tables.whiteGains);
  return buildGradeParameterBlock(grade, mask_ != 0, tables.scale);
}

}  // namespace k7z
