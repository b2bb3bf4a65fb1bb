#pragma once

#include <array>
#include <cstdint>

#include "color/grade/grade_sections.h"

namespace k7z {

class GradeSettings;
class MetadataStore;

// The paint controls of a broadcast-style camera, as it recorded them: 10000 stands for 1 unless a field says
// otherwise. M is the master control, to which those of R, G and B add.
struct CameraGradeRecord {
  static constexpr uint16_t kNoRange = 0xFFFF;
  static constexpr int16_t kNoGammaStep = -1;

  struct HueAdjustment {
    int16_t phase = 0;
    int16_t saturation = 0;
  };

  int16_t blackM = 0, blackR = 0, blackG = 0, blackB = 0;
  int16_t blackGammaM = 0, blackGammaR = 0, blackGammaG = 0, blackGammaB = 0;
  int16_t gammaM = 0, gammaR = 0, gammaG = 0, gammaB = 0;
  int32_t whiteGainStep = 0, whiteGainM = 0, whiteGainR = 0, whiteGainG = 0, whiteGainB = 0;  // 1/1000 dB
  int16_t flareM = 0, flareR = 0, flareG = 0, flareB = 0;
  int16_t kneePointM = 0, kneeSlopeM = 0, kneePointR = 0, kneeSlopeR = 0;
  int16_t kneePointG = 0, kneeSlopeG = 0, kneePointB = 0, kneeSlopeB = 0;
  uint16_t saturation = 0, lowKeySaturation = 0, kneeSaturation = 0;
  uint16_t whiteClipM = 0, whiteClipR = 0, whiteClipG = 0, whiteClipB = 0;
  std::array<int16_t, 6> userMatrix{};  // GR_R, BR_R, RG_G, BG_G, RB_B, GB_B
  std::array<HueAdjustment, 16> multiMatrix{};
  int16_t detailLevel = 0, detailLimit = 0, detailCrisp = 0, detailWhite = 0, detailBlack = 0, detailDepth = 0;
  std::array<float, 3> whiteBalanceGains{};
  uint16_t blackGammaRange = kNoRange;  // 0..3: low, low mid, high mid, high
  uint16_t lowKeyRange = kNoRange;
  int16_t gammaStep = kNoGammaStep;  // 1/100
};

// Stores the enabled sections as a text for people to read, under "broadcast_settings".
void formatGradeRecordText(const CameraGradeRecord& record, MetadataStore& store, GradeSectionMask mask,
                           bool detailForm);

// Copies the record into the settings of colour version 5. Does nothing unless the mask has GRADE_PRESENT.
void applyGradeRecord(GradeSettings& settings, GradeSectionMask mask, const CameraGradeRecord& record, bool detailForm);

// The sections that travel in the processing settings, for `applyGradeSubset` to put back.
struct GradeResults {
  BlackGammaSection blackGamma;
  GammaSection gamma;
  UserMatrixSection userMatrix;
};

GradeResults readGradeResults(const GradeSettings& settings);

}  // namespace k7z
