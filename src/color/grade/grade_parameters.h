// The half of colour version 5 that is made for every frame: the paint controls in fixed point.
#pragma once

#include <k7z/grade.h>

#include "color/grade/grade_settings.h"

namespace k7z {

// The neutral block without `gradePresent`. `scale` is LutSet::scale, which the block's gains take in.
GradeParameterBlock buildGradeParameterBlock(const GradeSettings& settings, bool gradePresent, float scale);

}  // namespace k7z
