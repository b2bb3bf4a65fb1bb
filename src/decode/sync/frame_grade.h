// The camera's paint on its way into a decode at colour version 5. Tables and paint depend on each other, so it takes
// two steps:
//
//   const FrameGrade grade(mask, record, detailForm);
//   grade.addTo(settings);
//   const auto tables = acquireLutSet(settings);
//   job.gradeParameters = grade.parameters(settings.gammaCurve, *tables);
#pragma once

#include <k7z/grade.h>

#include "color/grade/grade_settings.h"
#include "metadata/camera_grade_record.h"

namespace k7z {

struct LutSet;
struct ProcessingSettings;

class FrameGrade {
 public:
  // The arguments are those of a ClipInfo. With a mask of 0 the paint is neutral.
  FrameGrade(GradeSectionMask mask, const CameraGradeRecord& record, bool detailForm);

  // Stores the mask and the sections that the tables are built from.
  void addTo(ProcessingSettings& settings) const;

  // The other sections, for the output's curve and with the exposure and white balance of its tables.
  GradeParameterBlock parameters(int32_t gammaCode, const LutSet& tables) const;

 private:
  GradeSectionMask mask_;
  GradeSettings grade_;
};

}  // namespace k7z
