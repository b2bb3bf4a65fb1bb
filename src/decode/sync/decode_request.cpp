/*
 * Checks a host's request and turns it, with its processing record, into the parameters of a
 * decode. Codes are looked up in small tables, and translateDecodeRequest drives the work: it
 * checks buffer and codes, works out the output size, clamps the record, builds the look, adds the
 * raw stages and last adapts the look to half floats. The look must exist before the raw stages,
 * which read its colour version. No state is kept between calls; besides `params`, only the
 * caller's record is written.
 */
#include "decode/sync/decode_request.h"

#include <algorithm>
#include <cstring>

#include "color/settings/processing_record.h"
#include "decode/clip/sensor_class.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

// The size covers all three samples, for planar output too. PIXEL_RGB_HALF_ACES shares its format
// with PIXEL_RGB_HALF; only the colour space set in adaptLookToHalfFloats tells them apart.
constexpr PixelLayout kPixelLayouts[] = {
    {PIXEL_BGR8, OUTPUT_BGR8, 3},
    {PIXEL_BGRA8, OUTPUT_BGRA8, 4},
    {PIXEL_BGRA8_BOTTOM_UP, OUTPUT_BGRA8_BOTTOM_UP, 4},
    {PIXEL_BGRA_FLOAT_BOTTOM_UP, OUTPUT_BGRA_FLOAT_BOTTOM_UP, 16},
    {PIXEL_RGB10_PACKED, OUTPUT_RGB10_PACKED, 4},
    {PIXEL_RGB16, OUTPUT_RGB16, 6},
    {PIXEL_RGB16_BOTTOM_UP, OUTPUT_RGB16_BOTTOM_UP, 6},
    {PIXEL_RGB16_PLANAR, OUTPUT_RGB16_PLANAR, 6},
    {PIXEL_RGB_HALF, OUTPUT_RGB_HALF, 6},
    {PIXEL_RGB_HALF_BOTTOM_UP, OUTPUT_RGB_HALF_BOTTOM_UP, 6},
    {PIXEL_RGB_HALF_ACES, OUTPUT_RGB_HALF, 6},
};

struct CodeValue {
  uint32_t code;
  int value;
};

constexpr CodeValue kSizeShifts[] = {{DECODE_FULL_RES_PREMIUM, 0}, {DECODE_HALF_RES_PREMIUM, 1},
                                     {DECODE_HALF_RES_GOOD, 1},    {DECODE_QUARTER_RES_GOOD, 2},
                                     {DECODE_EIGHTH_RES_GOOD, 3},  {DECODE_SIXTEENTH_RES_GOOD, 4}};
constexpr CodeValue kSharpnessModes[] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}};
constexpr CodeValue kFlashingPixelStrengths[] = {
    {FLASHING_PIXEL_OFF, 0}, {FLASHING_PIXEL_FPMD, 11}, {FLASHING_PIXEL_FPMM, 5}, {FLASHING_PIXEL_FPSG, 3}};

std::optional<int> valueOf(std::span<const CodeValue> table, uint32_t code) {
  const auto found = std::ranges::find(table, code, &CodeValue::code);
  return found == table.end() ? std::nullopt : std::optional(found->value);
}

constexpr bool isUpTo(int32_t code, int32_t highest) { return code >= 0 && code <= highest; }

// Needs params.look to be filled, as pattern correction depends on its colour version. Returns
// false on a code out of range, before anything is written.
bool translateRawStages(const ClipProcessingRecord& record, const DecodeLimits& limits, FrameDecodeParams& params) {
  const std::optional<int> sharpness = valueOf(kSharpnessModes, record.sharpness);
  // Where the stage is not allowed, the plain 0 becomes an optional that holds 0, so the test
  // below passes and the host's code is ignored, not refused.
  const std::optional<int> flashing =
      limits.allowFlashingPixel ? valueOf(kFlashingPixelStrengths, record.flashingPixelAdjust) : 0;
  if (!isUpTo(record.detail, 2) || !isUpTo(record.denoise, 6) || !sharpness || !flashing) return false;

  // Only the low byte counts: 0x0100 leaves the filter off.
  params.multiPassFilter = (record.deb & 0xFF) != 0;
  params.detail = record.detail;
  params.denoise = record.denoise;
  params.sharpnessMode = *sharpness;
  params.flashingPixelStrength = *flashing;
  params.patternCorrection = params.look.colorVersion >= 4 && limits.allowPatternCorrection && record.maskLineAdjust;
  return true;
}

// A lens setting of 0 wins over the record, and the record's ON or OFF wins over the clip's
// default. Any other record value follows that default.
bool wantsLensCorrection(const ClipProcessingRecord& record, int32_t lensSetting) {
  if (lensSetting == 0 || record.lensCorrection == LENS_CORRECTION_OFF) return false;
  return record.lensCorrection == LENS_CORRECTION_ON || lensSetting != LENS_CORRECTION_OFF;
}

void takeVym2Grade(ProcessingSettings& look, const ClipProcessingRecord& record) {
  look.gradeEnabled = record.gradeEnabled == 1;
  look.rollOff = record.highlightRollOff;
  look.toneMap = record.outputToneMap;
  look.peakNits = static_cast<float>(record.peakNits);
  look.userLut = record.creativeLutEnabled ? record.creativeLut : 0;
  // Without the CDL, saturation and lift, gamma and gain keep the values they had in `look`.
  if (!record.cdlEnabled) return;
  look.saturation = record.cdlSaturation;
  std::ranges::transform(record.cdlSop, look.liftGammaGain.begin(), [](const SlopeOffsetPower& cdl) {
    return LiftGammaGain{.lift = cdl.offset, .gamma = cdl.power, .gain = cdl.slope};
  });
}

}  // namespace

void writeIfChanged(ClipProcessingRecord& record, const ClipProcessingRecord& value) {
  if (std::memcmp(&value, &record, sizeof record) != 0) record = value;  // NOLINT(*-memory-comparison): NaN too
}

void clampInPlace(ClipProcessingRecord& record) {
  ClipProcessingRecord clamped = record;
  clampProcessingRecord(clamped);
  writeIfChanged(record, clamped);
}

std::optional<PixelLayout> pixelLayoutOf(uint32_t pixelType) {
  for (const PixelLayout& layout : kPixelLayouts)
    if (static_cast<uint32_t>(layout.type) == pixelType) return layout;
  return std::nullopt;
}

std::optional<int> sizeShiftOf(uint32_t decodeMode) { return valueOf(kSizeShifts, decodeMode); }

int32_t clampColorVersion(int32_t version, int32_t lowest, int32_t highest) {
  if (version > 5) return 5;
  return version < lowest ? lowest : std::min(version, highest);
}

// A known code is one less than its version. Any other counts as version 0, which rises to
// `lowest`: a lowest of 3 gives 3, while 0 stays 0, which translateDecodeRequest refuses.
int32_t clampRecordColorVersion(int32_t code, int32_t lowest, int32_t highest) {
  return clampColorVersion(code >= COLOR_VERSION_2 && code <= COLOR_VERSION_5 ? code + 1 : 0, lowest, highest);
}

DecodeLimits decodeLimitsOf(const ClipInfo& info) {
  return {.width = info.recording.width,
          .height = info.recording.height,
          .lowestColorVersion = info.look.colorVersion,
          .highestColorVersion = info.hasGradeRecord() ? 5 : 4,
          .allowFlashingPixel = isColorSensor(info.sensor),
          .allowPatternCorrection = !info.isMovieClip(),
          .lensSetting = info.lensDistortionMode};
}

bool hasKnownOutputCodes(const ClipProcessingRecord& record) {
  return isUpTo(record.gammaCurve, GAMMA_POWER_26) && isUpTo(record.colorSpace, COLOR_SPACE_P3_D65);
}

// The Velmotion blend also calls this on a version 4 look, where it replaces what takeVym2Grade
// may have set.
void takeFirstGenerationGrade(ProcessingSettings& look, const ClipProcessingRecord& record) {
  look.saturation = record.saturation;
  std::ranges::copy(record.liftGammaGain, look.liftGammaGain.begin());
}

// Version 5 takes neither grade below, so its saturation and lift, gamma and gain stay at their
// defaults here. A grade from the frame itself may be added in runFrameDecode.
ProcessingSettings lookOfRecord(const ClipProcessingRecord& record, int32_t colorVersion) {
  ProcessingSettings look;
  look.colorVersion = colorVersion;
  look.gammaCurve = record.gammaCurve;
  look.colorSpace = record.colorSpace;
  look.blackLevel = record.blackLevel;
  look.whiteLevel = record.whiteLevel;
  look.toneGamma = record.toneGamma;

  look.kelvin = record.kelvin;
  look.tint = record.tint;
  look.iso = static_cast<uint32_t>(record.iso);
  look.exposure = record.exposure;
  look.vesk = colorVersion <= 3 ? record.vesk : record.exposureAdjust;
  look.brightness = record.brightness;
  look.contrast = record.contrast;
  look.redGain = record.redGain;
  look.greenGain = record.greenGain;
  look.blueGain = record.blueGain;
  look.hqv = record.hqv;
  look.shadow = record.shadow;
  look.lumaCurve = record.lumaCurve;
  look.redCurve = record.redCurve;
  look.greenCurve = record.greenCurve;
  look.blueCurve = record.blueCurve;
  look.toneMapFlag = hasExtendedFeatures() && record.toneMapFlag;
  look.hdrModeFlag = hasExtendedFeatures() && record.hdrModeFlag;

  if (colorVersion <= 3) takeFirstGenerationGrade(look, record);
  if (colorVersion == 4) takeVym2Grade(look, record);
  return look;
}

// Leaves the look untouched when it refuses. Version 5 with the grade off gets
// STATUS_INVALID_PARAMETER, since that test comes first.
ApiStatus adaptLookToHalfFloats(ProcessingSettings& look, const ClipProcessingRecord& record, uint32_t pixelType) {
  if (look.colorVersion >= 4 && record.gradeEnabled == 0) return STATUS_INVALID_PARAMETER;
  if (look.colorVersion == 5) return STATUS_BAD_TARGET;
  look.gammaCurve = kGammaFlatLinear;
  if (pixelType == PIXEL_RGB_HALF_ACES) look.colorSpace = COLOR_SPACE_ACES_AP0;
  // Versions 1 and 2 can be raised this late because lookOfRecord reads the same fields for them
  // as for 3.
  look.colorVersion = std::max(look.colorVersion, 3);
  return STATUS_OK;
}

ApiStatus translateDecodeRequest(const FrameDecodeRequest& request, ClipProcessingRecord& record,
                                 const DecodeLimits& limits, FrameDecodeParams& params) {
  if (!request.outputBuffer || reinterpret_cast<uintptr_t>(request.outputBuffer) % 16 != 0) return STATUS_BAD_BUFFER;
  const int32_t colorVersion =
      clampRecordColorVersion(record.colorVersion, limits.lowestColorVersion, limits.highestColorVersion);
  const std::optional<PixelLayout> layout = pixelLayoutOf(request.pixelType);
  const std::optional<int> shift = sizeShiftOf(request.decodeMode);
  if (colorVersion == 0 || !layout || !shift) return STATUS_INVALID_PARAMETER;

  // Shifting rounds down: a width of 4095 at half size gives 2047. reducesTo shifts a frame's size
  // in the same way, so odd sizes still match.
  params.outputWidth = limits.width >> *shift;
  params.outputHeight = limits.height >> *shift;
  params.halfMode = *shift == 1;
  params.outputBuffer = request.outputBuffer;
  params.outputFormatCode = layout->format;
  // Dividing avoids a product with the pixel size and drops a partial pixel. For 2048 x 1080 at
  // three bytes, 6635520 bytes hold exactly the 2211840 pixels needed; one byte fewer gives
  // 2211839 and is refused.
  if (request.outputBufferSize / layout->bytesPerPixel < params.outputWidth * params.outputHeight)
    return STATUS_BAD_BUFFER;

  // Tested before the clamp, so an unknown output code is refused with the record still as the
  // host gave it.
  if (!hasKnownOutputCodes(record)) return STATUS_INVALID_PARAMETER;
  // From here on the record may have changed even if a later step refuses the request.
  clampInPlace(record);
  params.look = lookOfRecord(record, colorVersion);
  if (!translateRawStages(record, limits, params)) return STATUS_INVALID_PARAMETER;
  params.lensCorrection = colorVersion == 4 && *shift <= 1 && wantsLensCorrection(record, limits.lensSetting);
  return layout->isHalfFloat() ? adaptLookToHalfFloats(params.look, record, request.pixelType) : STATUS_OK;
}

}  // namespace k7z
