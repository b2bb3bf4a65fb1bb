#pragma once

#include <k7z/grade.h>

namespace k7z {

// The paint that changes nothing: that of a frame without a grade record.
constexpr GradeParameterBlock neutralGradeParameters() {
  GradeParameterBlock block{};
  for (int c = 0; c < 3; ++c) {
    block.gain[c] = 4096;
    block.whiteClipLevel[c] = block.kneePoint[c] = block.kneeSlope[c] = 65535;
  }
  block.lightnessCeiling = 65535;
  block.saturationGain = block.kneeSatGain = block.lowKeyGain = 1024;
  block.lowKeyThreshold = 5000;
  block.kneeSatThreshold = 32768;
  for (uint32_t i = 0; i < 16; ++i) block.hueRanges[i] = {0, 4096 * i, 4096 * i + 4095, 0, 0};
  block.filterSatRange = {0, 49152};
  block.filterHueRangeA = block.filterHueRangeB = block.filterLightRange = {0, 65535};
  block.detailLimitUp = 20;
  block.detailLimitDown = 15;
  return block;
}

}  // namespace k7z
