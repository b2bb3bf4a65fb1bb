// A header's colour description as a host record, and back.
#pragma once

#include <k7z/decode_context.h>

#include <optional>

#include "metadata/clip_info.h"

namespace k7z {

// Writes every byte of the record.
void fillDecodeContextRecord(const ClipInfo& info, DecodeContextRecord& record);

MovieSensorLevels movieSensorLevelsOf(const ProfileRecord& record);

// As much of a header as colour processing reads.
struct DecodeContext {
  // Nothing unless the record's size and code are right. The rest of it may hold anything.
  static std::optional<DecodeContext> of(const DecodeContextRecord& record);

  ClipInfo clip;
  ProfileRecord movieFrame;
};

}  // namespace k7z
