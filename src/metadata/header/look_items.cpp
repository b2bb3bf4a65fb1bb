#include <algorithm>
#include <cmath>

#include "metadata/header/header_items.h"

namespace k7z {
namespace {

using Decoder = HeaderTagDecoder;

constexpr int32_t kMaxColorVersion = 5;

void decodeGains(Decoder& d, ItemValue& value) {
  CameraLookSettings& look = d.look;
  look.redGain = value.f32();
  look.greenGain = value.f32();
  look.blueGain = value.f32();
  if (look.redGain == 0 && look.greenGain == 0 && look.blueGain == 0) look.redGain = look.greenGain = look.blueGain = 1;
}

void decodeLumaCurve(Decoder& d, ItemValue& value) {
  constexpr std::string_view kKeys[] = {
      "user_curve_black_x", "user_curve_black_y", "user_curve_low_x",  "user_curve_low_y",   "user_curve_mid_x",
      "user_curve_mid_y",   "user_curve_high_x",  "user_curve_high_y", "user_curve_white_x", "user_curve_white_y",
  };
  value.readUpTo<float>(d.look.lumaCurve);
  for (size_t i = 0; i < d.look.lumaCurve.size(); ++i) d.store.setFloat(kKeys[i], d.look.lumaCurve[i]);
}

template <class... Runs>
void readFloatRuns(ItemValue& value, Runs&... runs) {
  (value.readUpTo<float>(runs), ...);
}

// In the order of a CDL, unlike the lift, gamma and gain of item 76.
bool readCdl(CameraLookSettings& look, ItemValue& value) {
  if (value.size() < 40) return false;
  look.saturation = value.f32();
  readFloatRuns(value, look.cdlSlope, look.cdlOffset, look.cdlPower);
  return true;
}

void decodeColorVersions(Decoder& d, ItemValue& value) {
  CameraLookSettings& look = d.look;
  look.colorVersion = std::min<int32_t>(value.u8(), kMaxColorVersion);
  if (value.size() >= 2)
    look.defaultColorVersion = std::clamp<int32_t>(value.u8(), look.colorVersion, kMaxColorVersion);
  // Only the second-generation pipeline can extend highlights.
  if (look.exposureMode == 3 && look.colorVersion <= 3) look.colorVersion = look.defaultColorVersion = 4;
}

// Each of the two exposures states its offset; one of them is 0.
void decodeExposureStops(Decoder& d, ItemValue& value) {
  d.look.exposureStops = value.f32();
  if (std::abs(d.look.exposureStops) <= 0.001f) d.look.exposureStops = value.size() >= 8 ? value.f32() : 0;
}

void decodeWhiteGain(Decoder& d, ItemValue& value) {
  CameraGradeRecord& g = d.grade;
  if (value.size() == 20)
    value.readUpTo<uint32_t>(g.whiteGainStep, g.whiteGainM, g.whiteGainR, g.whiteGainG, g.whiteGainB);
  else
    value.readUpTo<uint16_t>(g.whiteGainStep, g.whiteGainM, g.whiteGainR, g.whiteGainG, g.whiteGainB);
}

void decodeKnee(Decoder& d, ItemValue& value) {
  CameraGradeRecord& g = d.grade;
  value.readUpTo<uint16_t>(g.kneePointM, g.kneeSlopeM, g.kneePointR, g.kneeSlopeR, g.kneePointG, g.kneeSlopeG,
                           g.kneePointB, g.kneeSlopeB);
}

void decodeMultiMatrix(Decoder& d, ItemValue& value) {
  for (size_t i = 0; i < std::min(value.size() / 2, 2 * d.grade.multiMatrix.size()); ++i) {
    CameraGradeRecord::HueAdjustment& axis = d.grade.multiMatrix[i / 2];
    (i % 2 == 0 ? axis.phase : axis.saturation) = static_cast<int16_t>(value.u16());
  }
}

void decodeDetail(Decoder& d, ItemValue& value) {
  CameraGradeRecord& g = d.grade;
  value.readUpTo<uint16_t>(g.detailLevel, g.detailLimit, g.detailCrisp, g.detailWhite, g.detailBlack, g.detailDepth);
  d.info.gradeDetailForm = value.size() > 5;
}

// An item that holds nothing but 16-bit fields of the grade record.
template <auto... fields>
void decodeGradeWords(Decoder& d, ItemValue& value) {
  value.readUpTo<uint16_t>(d.grade.*fields...);
}

using Grade = CameraGradeRecord;

// clang-format off
constexpr HandledItem kLookItems[] = {
    {13, [](Decoder& d, ItemValue& v) { d.look.kelvin = v.f32(); }},
    {14, [](Decoder& d, ItemValue& v) { d.look.tint = v.f32(); }},
    {15, [](Decoder& d, ItemValue& v) { d.store.setFloat("saturation", d.look.saturation = v.f32() + 1); }},
    {16, [](Decoder& d, ItemValue& v) { d.look.exposure = v.f32() - 0.4f; }},
    {24, [](Decoder& d, ItemValue& v) { d.look.exposure = v.f32(); }},
    {17, [](Decoder& d, ItemValue& v) { d.store.setFloat("brightness", d.look.brightness = v.f32()); }},
    {19, [](Decoder& d, ItemValue& v) { d.store.setFloat("contrast", d.look.contrast = v.f32()); }},
    {20, [](Decoder& d, ItemValue& v) { d.look.gain = v.f32(); }},
    {21, decodeGains},
    {23, [](Decoder& d, ItemValue& v) { d.look.blackLevel = v.u16(); }},
    {59, [](Decoder& d, ItemValue& v) {
       const uint16_t iso = v.u16();
       d.look.iso = iso == 1250 ? 1280 : iso;  // as the library's ISO scale spells that step
     }},
    {71, [](Decoder& d, ItemValue& v) { d.look.exposureAdjust = v.f32(); }},
    {53, decodeLumaCurve},
    {75, [](Decoder& d, ItemValue& v) { readFloatRuns(v, d.look.redCurve, d.look.greenCurve, d.look.blueCurve); }},
    {76, [](Decoder& d, ItemValue& v) { readFloatRuns(v, d.look.cdlOffset, d.look.cdlPower, d.look.cdlSlope); }},
    {170, [](Decoder& d, ItemValue& v) { if (readCdl(d.look, v)) d.store.setInt("cdl_default_enabled", 1); }},
    {192, [](Decoder& d, ItemValue& v) { readCdl(d.look, v); }},
    {70, decodeColorVersions},
    {100, decodeExposureStops},
    {165, [](Decoder& d, ItemValue& v) { d.look.highlightRollOff = v.u8(); }},
    {168, [](Decoder& d, ItemValue& v) { d.look.outputToneMap = v.u8(); }},
    {114, [](Decoder& d, ItemValue& v) { v.readUpTo<uint8_t>(d.scratch.colorSpacePair); }},
    {115, [](Decoder& d, ItemValue& v) { v.readUpTo<uint8_t>(d.scratch.gammaPair); }},

    // The camera grade
    {232, [](Decoder& d, ItemValue& v) {
       d.info.gradeSectionMask = v.u16();
       d.refused = d.look.exposureMode == 2 || d.look.exposureMode == 3;
     }},
    {233, decodeGradeWords<&Grade::blackM, &Grade::blackR, &Grade::blackG, &Grade::blackB>},
    {235, decodeGradeWords<&Grade::blackGammaM, &Grade::blackGammaR, &Grade::blackGammaG, &Grade::blackGammaB>},
    {237, decodeGradeWords<&Grade::gammaM, &Grade::gammaR, &Grade::gammaG, &Grade::gammaB>},
    {234, [](Decoder& d, ItemValue& v) { d.grade.blackGammaRange = v.u8(); }},
    {236, [](Decoder& d, ItemValue& v) { d.grade.gammaStep = v.u8(); }},
    {243, [](Decoder& d, ItemValue& v) { d.grade.lowKeyRange = v.u8(); }},
    {239, decodeWhiteGain},
    {240, decodeGradeWords<&Grade::flareM, &Grade::flareR, &Grade::flareG, &Grade::flareB>},
    {241, decodeKnee},
    {242, decodeGradeWords<&Grade::saturation, &Grade::lowKeySaturation, &Grade::kneeSaturation>},
    {244, decodeGradeWords<&Grade::whiteClipM, &Grade::whiteClipR, &Grade::whiteClipG, &Grade::whiteClipB>},
    {246, decodeGradeWords<&Grade::userMatrix>},
    {245, decodeMultiMatrix},
    {249, decodeDetail},
    {263, [](Decoder& d, ItemValue& v) { v.readUpTo<float>(d.grade.whiteBalanceGains); }},
    {247, [](Decoder& d, ItemValue& v) { v.readUpTo<uint8_t>(d.scratch.gradeColorSpacePair); }},
    {248, [](Decoder& d, ItemValue& v) { v.readUpTo<uint8_t>(d.scratch.gradeGammaPair); }},
};
// clang-format on

}  // namespace

std::span<const HandledItem> lookItems() { return kLookItems; }

}  // namespace k7z
