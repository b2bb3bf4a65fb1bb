// Defaults and limits of the host's ClipProcessingRecord.
#pragma once

#include "color/settings/controls.h"

namespace k7z {

// A record with its header, every default, and zeros in the reserved bytes.
ClipProcessingRecord defaultProcessingRecord();

// Brings every number into its range; NaN becomes the field's default. Codes are left for their users to check.
// Every record that comes from a host or a file goes through this before it is used.
void clampProcessingRecord(ClipProcessingRecord& record);

// Limits the points to the unit square; the identity replaces a curve whose x values then do not rise strictly.
void clampCurvePoints(CurvePoints& curve);

// Limits the bias to -1..1; NaN becomes 0.
void clampBias(ExposureBlendRecord& record);

// True for a record of the right version and size, and for none at all.
constexpr bool checkProcessingRecordHeader(const ClipProcessingRecord* record) {
  return !record || (record->version == CLIP_PROCESSING_RECORD_VERSION && record->size == CLIP_PROCESSING_RECORD_SIZE);
}
constexpr bool checkBlendRecordHeader(const ExposureBlendRecord* record) {
  return !record || (record->version == EXPOSURE_BLEND_RECORD_VERSION && record->size == EXPOSURE_BLEND_RECORD_SIZE);
}

}  // namespace k7z
