// A header's colour description as a host record, and the processing that is built from one.
#pragma once

#include <k7z/decode_context.h>

#include <memory>
#include <optional>

#include "color/settings/processing_settings.h"
#include "color/tables/lut_set.h"
#include "metadata/clip_info.h"

namespace k7z {

// Writes every byte of the record.
void fillDecodeContextRecord(const ClipInfo& info, DecodeContextRecord& record);

// The part of a movie frame's colour record that a decode context holds twice, for the clip and for the frame.
MovieSensorLevels movieSensorLevelsOf(const ProfileRecord& record);

// What a decode would hand to its output kernel.
struct ContextProcessing {
  ProcessingSettings settings;  // With the colour version that the clip allows.
  std::shared_ptr<const LutSet> tables;
  std::optional<GradeParameterBlock> gradeParameters;  // Colour version 5.
};

// Completes a host's `look` from the record, which may hold anything. Nothing if its size or code is wrong, or no
// tables can be built from it.
std::optional<ContextProcessing> buildProcessingFromDecodeContext(const DecodeContextRecord& record,
                                                                  const ProcessingSettings& look);

}  // namespace k7z
