/*
 * Turns what the camera recorded into the processing record that a clip or frame starts from. The
 * record begins with general defaults, takes sensor settings, ISO and white balance, and then a
 * look that depends on the colour version: 5 has a path of its own, while 4 and the rest share the
 * camera look and differ in their grade. Values come both from the parsed ClipInfo and from the
 * metadata store, and the clamp at the end covers them all.
 */
#include "decode/clip/as_shot_settings.h"

#include <algorithm>
#include <bit>

#include "color/settings/processing_record.h"
#include "decode/clip/sensor_class.h"
#include "metadata/clip_info.h"
#include "metadata/metadata_store.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

// Pairs a metadata key with the record field that it fills. The fields are assigned without asking
// whether the key is present, so a setting whose default must survive an absent key does not
// belong here; saturation is handled apart for that reason.
constexpr struct {
  const char* key;
  float ClipProcessingRecord::*field;
} kLookKeys[] = {
    {"brightness", &ClipProcessingRecord::brightness},
    {"contrast", &ClipProcessingRecord::contrast},
    {"exposure_compensation", &ClipProcessingRecord::exposure},
    {"digital_gain_red", &ClipProcessingRecord::redGain},
    {"digital_gain_green", &ClipProcessingRecord::greenGain},
    {"digital_gain_blue", &ClipProcessingRecord::blueGain},
    {"shadow", &ClipProcessingRecord::shadow},
    {"hqv", &ClipProcessingRecord::hqv},
};

// Sensors without colour have the adjustment off, whatever their option code says. For the others
// an option code of -1 means that none is given, and the sensor code decides.
uint32_t defaultFlashingPixelAdjust(const SensorInfo& sensor) {
  if (!isColorSensor(sensor)) return FLASHING_PIXEL_OFF;
  if (sensor.pipelineOptionCode != -1) return static_cast<uint32_t>(sensor.pipelineOptionCode);
  return sensor.sensorCode == 10 || sensor.sensorCode == 12 ? FLASHING_PIXEL_FPMM : FLASHING_PIXEL_FPMD;
}

// Both ends of the range count as valid: 0 and `highest` are kept, while -1 and `highest` + 1 give
// the fallback.
int32_t codeOr(int32_t code, int32_t highest, int32_t fallback) {
  return code >= 0 && code <= highest ? code : fallback;
}

int32_t headerGammaCurve(const ClipInfo& info) {
  return info.lookFromHeader ? codeOr(info.recording.gamma, GAMMA_POWER_26, GAMMA_REC709) : GAMMA_REC709;
}

// There are two different fallbacks: without a look in the header the colour space is the
// camera's, but a header look with a code out of range gives Rec. 709.
int32_t headerColorSpace(const ClipInfo& info) {
  return info.lookFromHeader ? codeOr(info.recording.colorSpace, COLOR_SPACE_P3_D65, COLOR_SPACE_REC709)
                             : COLOR_SPACE_CAMERA;
}

// What colour versions 3 and 4 have in common.
void loadCameraLook(ClipProcessingRecord& record, const ClipInfo& info, const MetadataStore& store) {
  for (const auto& [key, field] : kLookKeys) record.*field = store.getFloat(key);
  if (store.has("saturation")) record.saturation = store.getFloat("saturation");
  // The bit casts need both curve types to have the same size and the same order of points. A
  // change of size stops the build, but a change of order would go unnoticed.
  record.lumaCurve = std::bit_cast<CurvePoints>(info.look.lumaCurve);
  record.redCurve = std::bit_cast<CurvePoints>(info.look.redCurve);
  record.greenCurve = std::bit_cast<CurvePoints>(info.look.greenCurve);
  record.blueCurve = std::bit_cast<CurvePoints>(info.look.blueCurve);
  record.gammaCurve = headerGammaCurve(info);
  record.colorSpace = headerColorSpace(info);
}

void loadVersion3Grade(ClipProcessingRecord& record, const CameraLookSettings& look, const MetadataStore& store) {
  record.colorVersion = COLOR_VERSION_3;
  record.vesk = store.getFloat("vesk_control");
  // The grade is stored as CDL values, which version 3 takes over unconverted: offset as lift,
  // power as gamma and slope as gain.
  for (size_t c = 0; c < 3; ++c)
    record.liftGammaGain[c] = {.lift = look.cdlOffset[c], .gamma = look.cdlPower[c], .gain = look.cdlSlope[c]};
}

void loadVersion4Grade(ClipProcessingRecord& record, const CameraLookSettings& look, const MetadataStore& store) {
  record.colorVersion = COLOR_VERSION_4;
  record.highlightRollOff = look.highlightRollOff;
  record.outputToneMap = look.outputToneMap;
  record.exposureAdjust = look.exposureAdjust;
  record.cdlEnabled = store.getInt("cdl_default_enabled") != 0;
  record.cdlSaturation = look.saturation;
  for (size_t c = 0; c < 3; ++c)
    record.cdlSop[c] = {.slope = look.cdlSlope[c], .offset = look.cdlOffset[c], .power = look.cdlPower[c]};
}

// The paint controls themselves are read from each frame.
void loadVersion5Look(ClipProcessingRecord& record, const ClipInfo& info) {
  record.colorVersion = COLOR_VERSION_5;
  record.cdlEnabled = 0;
  record.exposureAdjust = info.look.exposureAdjust;
  // A negative code means that the clip names none. The value of the default record then stays,
  // since version 5 does not go through loadCameraLook.
  if (info.gradeGamma >= 0) record.gammaCurve = info.gradeGamma;
  if (info.gradeColorSpace >= 0) record.colorSpace = info.gradeColorSpace;
}

}  // namespace

ClipProcessingRecord loadDefaultProcessingRecord(const ClipInfo& info, const MetadataStore& store) {
  ClipProcessingRecord record = defaultProcessingRecord();
  record.flashingPixelAdjust = defaultFlashingPixelAdjust(info.sensor);
  record.deb = info.sensor.defaultDeb;
  // Movie clips never get this adjustment, even if the sensor's flag is set.
  record.maskLineAdjust = !info.isMovieClip() && info.sensor.pipelineFlag != 0;
  record.iso = store.getInt("iso");
  record.kelvin = store.getFloat("white_balance_kelvin");
  record.tint = store.getFloat("white_balance_tint");

  // A graded clip allows version 4, but was shot to be shown at version 5.
  const int32_t version = std::max(info.look.colorVersion, info.look.defaultColorVersion);
  // With a colour version of 4 and a default of 5 the higher one wins, so the look is version 5. A
  // version other than 4 or 5 gets the grade of version 3.
  if (version == 5) {
    loadVersion5Look(record, info);
  } else {
    loadCameraLook(record, info, store);
    (version == 4 ? loadVersion4Grade : loadVersion3Grade)(record, info.look, store);
    record.hdrModeFlag = hasExtendedFeatures() && store.getInt("hdr_mode") == 1;
  }
  // Has to come last, as the values above are taken from the metadata without range checks, apart
  // from the header's gamma and colour space codes.
  clampProcessingRecord(record);
  return record;
}

}  // namespace k7z
