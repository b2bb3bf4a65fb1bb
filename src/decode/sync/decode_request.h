// From a host's request to what the decode works with.
#pragma once

#include <k7z/decode.h>

#include <optional>

#include "color/settings/processing_settings.h"
#include "image/frame_decode_options.h"
#include "image/output_job.h"
#include "metadata/clip_info.h"

namespace k7z {

struct PixelLayout {
  OutputPixelType type;
  OutputFormatCode format;
  size_t bytesPerPixel;

  bool isHalfFloat() const { return format == OUTPUT_RGB_HALF || format == OUTPUT_RGB_HALF_BOTTOM_UP; }
};

// Threads may share a host's record, so it is written only when something in it changes.
void clampInPlace(ClipProcessingRecord& record);
void writeIfChanged(ClipProcessingRecord& record, const ClipProcessingRecord& value);

// Nothing for an unknown code.
std::optional<PixelLayout> pixelLayoutOf(uint32_t pixelType);
// By how many bits a DecodeMode shifts width and height.
std::optional<int> sizeShiftOf(uint32_t decodeMode);

// The lowest version wins where the bounds cross.
int32_t clampColorVersion(int32_t version, int32_t lowest, int32_t highest);
// The same for the ColorVersionCode of a host's record.
int32_t clampRecordColorVersion(int32_t code, int32_t lowest, int32_t highest);

// What a request is checked against.
struct DecodeLimits {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t lowestColorVersion = 0;
  int32_t highestColorVersion = 4;
  bool allowFlashingPixel = false;
  bool allowPatternCorrection = false;
  int32_t lensSetting = 0;  // 0 without a lens model, else LENS_CORRECTION_ON or LENS_CORRECTION_OFF by default.
};

// Those of the clip or frame that `info` describes.
DecodeLimits decodeLimitsOf(const ClipInfo& info);

struct FrameDecodeParams {
  size_t outputWidth = 0;
  size_t outputHeight = 0;
  bool halfMode = false;  // Half size was asked for by name, and gets all the raw stages.
  void* outputBuffer = nullptr;
  OutputFormatCode outputFormatCode = OUTPUT_FORMAT_UNSET;

  bool multiPassFilter = false;
  uint32_t detail = 2;
  int32_t denoise = 0;
  int32_t sharpnessMode = 0;
  int32_t flashingPixelStrength = 0;
  bool patternCorrection = false;
  bool lensCorrection = false;
  FrameDecodeOptions options;

  // For one exposure of a highlight blend: the output is then Qlog10 codes of the light times `highlightAmount`.
  HighlightReconstructor* highlightReconstructor = nullptr;
  float highlightAmount = 0;

  // The host's side of the colour settings. The clip and the frame add the sensor's.
  ProcessingSettings look;
};

// Checks the request and fills `params` from it and from `record`, which stands for the request's own and is clamped
// in place. Answers STATUS_BAD_BUFFER, STATUS_INVALID_PARAMETER or STATUS_BAD_TARGET for the first thing wrong.
ApiStatus translateDecodeRequest(const FrameDecodeRequest& request, ClipProcessingRecord& record,
                                 const DecodeLimits& limits, FrameDecodeParams& params);

// The fields of a clamped record that a colour version uses.
ProcessingSettings lookOfRecord(const ClipProcessingRecord& record, int32_t colorVersion);

// The saturation, lift, gamma and gain of colour versions 1 to 3.
void takeFirstGenerationGrade(ProcessingSettings& look, const ClipProcessingRecord& record);

// Half floats hold scene-linear light, which not every look can give.
ApiStatus adaptLookToHalfFloats(ProcessingSettings& look, const ClipProcessingRecord& record, uint32_t pixelType);

bool hasKnownOutputCodes(const ClipProcessingRecord& record);

}  // namespace k7z
