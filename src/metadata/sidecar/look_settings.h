// The settings of a look that are read and written alike. One table serves both directions.
#pragma once

#include <k7z/processing.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/sidecar/xml_elements.h"

namespace k7z::sidecar {

// A value element of the processing module, bound to its field of a record.
struct LookSetting {
  ElementPath path;
  const char* type;
  std::function<std::string()> format;
  std::function<void(std::string_view)> parse;
};

// In the order in which they are written.
std::vector<LookSetting> commonSettings(ClipProcessingRecord& record);
std::vector<LookSetting> secondGenerationSettings(ClipProcessingRecord& record);

// The elements of a CDL's <SOPNode>. Each holds three numbers: red, green and blue.
struct CdlTerm {
  const char* name;
  float SlopeOffsetPower::*field;
};

inline constexpr CdlTerm kCdlTerms[] = {
    {"Slope", &SlopeOffsetPower::slope},
    {"Offset", &SlopeOffsetPower::offset},
    {"Power", &SlopeOffsetPower::power},
};

// The values of <exthighlights>.
inline constexpr uint64_t kExtendedHighlightsOn = 1;
inline constexpr uint64_t kExtendedHighlightsOff = 2;

}  // namespace k7z::sidecar
