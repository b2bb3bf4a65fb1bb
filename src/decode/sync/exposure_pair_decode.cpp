#include "decode/sync/exposure_pair_decode.h"

#include <cmath>

#include "color/settings/processing_record.h"
#include "color/tables/lut_set.h"
#include "decode/sync/clip_decode.h"
#include "decode/sync/frame_decode.h"
#include "rawproc/dual/dual_exposure_kernel.h"
#include "rawproc/dual/exposure_merge.h"
#include "rawproc/highlights/highlight_reconstructor.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

// Exposures that lie closer than a stop are not worth blending.
constexpr float kLeastStops = 0.99f;

// Both blends decode at colour version 4, whatever the clip allows, and never correct the lens.
DecodeLimits pairLimitsOf(const ClipInfo& clip) {
  DecodeLimits limits = decodeLimitsOf(clip);
  limits.lowestColorVersion = limits.highestColorVersion = 4;
  limits.lensSetting = 0;
  return limits;
}

// The two exposures of a frame, each decoded to three 16-bit samples a pixel, at the size that the host asked for.
class Exposures {
 public:
  Exposures(LoadedClip& clip, uint64_t frame, const FrameDecodeRequest& request, const FrameDecodeParams& hostParams)
      : clip_(clip),
        frame_(frame),
        request_(request),
        size_{hostParams.outputWidth, hostParams.outputHeight},
        tracks_{PooledArray<uint16_t>(sampleCount()), PooledArray<uint16_t>(sampleCount())} {}

  ImageSize size() const { return size_; }

  // The host's request, for another pixel type and record.
  ApiStatus translate(OutputPixelType type, ClipProcessingRecord record, FrameDecodeParams& params) const {
    FrameDecodeRequest request = request_;
    request.pixelType = type;
    request.outputBuffer = tracks_[0].data();
    request.outputBufferSize = tracks_[0].span().size_bytes();
    return translateDecodeRequest(request, record, pairLimitsOf(clip_.info()), params);
  }

  // The host's store gets the metadata of track 1.
  bool decode(size_t track, FrameDecodeParams params) const {
    params.outputBuffer = tracks_[track].data();
    return decodeFrame(clip_, streamOfTrack(track), frame_, params, track == 1 ? storeOf(request_.metadata) : nullptr);
  }

  ExposurePair interleaved() const { return {tracks_[0].data(), tracks_[1].data(), size_}; }

  RgbPlanes planes(size_t track) const {
    const Plane<const uint16_t> red = {tracks_[track].data(), size_.width, size_.height, size_.width};
    const auto plane = [&](size_t c) { return red.window(0, c * size_.height, size_.width, size_.height); };
    return {plane(0), plane(1), plane(2)};
  }

 private:
  size_t sampleCount() const { return 3 * (size_.width * size_.height + kRowSlack); }

  LoadedClip& clip_;
  uint64_t frame_;
  const FrameDecodeRequest& request_;
  ImageSize size_;
  std::array<PooledArray<uint16_t>, 2> tracks_;
};

// Leaves both exposures as Qlog10 codes of equal brightness, and the first one's blend map in the reconstructor.
ApiStatus decodeToLogCodes(const Exposures& exposures, ClipProcessingRecord record, float stops,
                           HighlightReconstructor& reconstructor) {
  record.gradeEnabled = 0;
  FrameDecodeParams params;
  if (const ApiStatus status = exposures.translate(PIXEL_RGB16_PLANAR, record, params); status != STATUS_OK)
    return status;
  params.highlightReconstructor = &reconstructor;
  for (const size_t track : {1, 0}) {
    params.highlightAmount = track == 1 ? std::exp2(stops) : 1;
    reconstructor.setRecordMask(track == 0);
    if (!exposures.decode(track, params)) return STATUS_DECODE_FAILED;
  }
  return STATUS_OK;
}

// The look of a blend belongs to no one frame, so its sensor is that of the clip's header.
ProcessingSettings blendSettingsOf(const FrameDecodeParams& params, const ClipInfo& clip) {
  ProcessingSettings settings = makeProcessingSettings(params, clip);
  adoptFrameSensor(settings, clip);
  return settings;
}

// Rebuilds the highlights of both exposures, blends them as log codes, and applies the look to the blend.
ApiStatus decodeHighlightBlend(LoadedClip& clip, uint64_t frame, const FrameDecodeRequest& request, float stops) {
  ClipProcessingRecord record = request.processing ? *request.processing : clip.lookSettings();
  record.colorVersion = COLOR_VERSION_4;
  FrameDecodeParams params;
  const ApiStatus translated = translateDecodeRequest(request, record, pairLimitsOf(clip.info()), params);
  // The host's record is corrected as by any decode, but keeps its own colour version and grade switch.
  if (ClipProcessingRecord* host = request.processing) {
    ClipProcessingRecord corrected = record;
    corrected.colorVersion = host->colorVersion;
    corrected.gradeEnabled = host->gradeEnabled;
    writeIfChanged(*host, corrected);
  }
  if (translated != STATUS_OK) return translated;

  const Exposures exposures(clip, frame, request, params);
  HighlightReconstructor reconstructor(exposures.size());
  if (const ApiStatus status = decodeToLogCodes(exposures, record, stops, reconstructor); status != STATUS_OK)
    return status;
  if (clip.info().look.colorVersion > 4) return STATUS_DECODE_FAILED;  // Its paint cannot start from log codes.

  ProcessingSettings settings = blendSettingsOf(params, clip.info());
  settings.premiumMode = true;
  const std::shared_ptr<const LutSet> tables = acquireLutSet(settings);
  OutputJob job = makeOutputJob(clip.info(), params, settings);
  job.lutSet = tables.get();
  job.highlightReconstructor = &reconstructor;
  const bool simple = request.blend && request.blend->method == BLEND_DUVEX;
  const std::lock_guard lock(globalClipMutex());
  return DualExposureKernel(job, simple, exposures.planes(0), exposures.planes(1)).finish() ? STATUS_OK
                                                                                            : STATUS_DECODE_FAILED;
}

// The Velmotion blend has first-generation curves and controls at every colour version.
std::shared_ptr<const HalfFloatLutSet> mergeTablesOf(LoadedClip& clip, const ClipProcessingRecord& record,
                                                     FrameDecodeParams params, float bias, float stops) {
  const bool linear = params.look.gammaCurve == kGammaFlatLinear;
  const int32_t version = clampRecordColorVersion(record.colorVersion, clip.info().look.colorVersion, 4);
  params.look = lookOfRecord(record, version);
  takeFirstGenerationGrade(params.look, record);
  if (linear) params.look.gammaCurve = kGammaFlatLinear;
  params.look.blendBias = bias;
  params.look.exposureStops = stops;
  applyColorMatch(clip, params.look);
  return acquireHalfFloatLutSet(blendSettingsOf(params, clip.info()));
}

bool isBlendablePixelType(uint32_t type) {
  return pixelLayoutOf(type) && type != PIXEL_RGB16_BOTTOM_UP && type != PIXEL_RGB16_PLANAR &&
         type != PIXEL_RGB_HALF_BOTTOM_UP;
}

OutputPixelType intermediateTypeOf(const PixelLayout& wanted, bool velmotion) {
  if (wanted.isHalfFloat()) return wanted.type;
  return velmotion ? PIXEL_RGB_HALF : PIXEL_RGB16;
}

// Decodes both exposures in the ordinary way, and merges them pixel by pixel.
ApiStatus decodeExposureBlend(LoadedClip& clip, uint64_t frame, const FrameDecodeRequest& request, float stops) {
  ClipProcessingRecord clipLook = clip.lookSettings();
  ClipProcessingRecord& record = request.processing ? *request.processing : clipLook;
  if (!isBlendablePixelType(request.pixelType)) return STATUS_INVALID_PARAMETER;
  if (record.colorVersion != COLOR_VERSION_3 && record.colorVersion != COLOR_VERSION_4) return STATUS_INVALID_PARAMETER;
  FrameDecodeParams hostParams, params;
  if (const ApiStatus status = translateDecodeRequest(request, record, pairLimitsOf(clip.info()), hostParams);
      status != STATUS_OK)
    return status;

  const ExposureBlendRecord blend = *request.blend;
  const bool velmotion = blend.method == BLEND_VELMOTION;
  const Exposures exposures(clip, frame, request, hostParams);
  const OutputPixelType type = intermediateTypeOf(*pixelLayoutOf(request.pixelType), velmotion);
  if (const ApiStatus status = exposures.translate(type, record, params); status != STATUS_OK) return status;
  if (velmotion) {  // Its tables hold the exposure.
    params.look.iso = HalfFloatLutSet::kInputIso;
    params.look.exposure = params.look.vesk = 0;
  }
  applyColorMatch(clip, params.look);
  if (!exposures.decode(0, params) || !exposures.decode(1, params)) return STATUS_DECODE_FAILED;

  const OutputJob target = {.outputBuffer = hostParams.outputBuffer, .outputFormat = hostParams.outputFormatCode};
  const PixelWriter out = PixelWriter::create(target, hostParams.outputWidth, hostParams.outputHeight).value();
  const auto tables = velmotion ? mergeTablesOf(clip, record, hostParams, blend.bias, stops) : nullptr;
  const bool merged = velmotion ? tables && mergeExposurePair(exposures.interleaved(), *tables, out)
                                : mergeExposurePairSimd(exposures.interleaved(), blend.bias, out);
  return merged ? STATUS_OK : STATUS_DECODE_FAILED;
}

ApiStatus checkBlendRecord(const ClipReader& reader, ExposureBlendRecord* blend) {
  if (reader.hasExtendedHighlights()) return blend ? STATUS_EXPOSURE_MISMATCH : STATUS_OK;
  if (!reader.isDualExposure()) return STATUS_EXPOSURE_MISMATCH;
  if (!blend) return STATUS_INVALID_PARAMETER;
  clampBias(*blend);
  return blend->method == BLEND_DUVEX || blend->method == BLEND_VELMOTION ? STATUS_OK : STATUS_INVALID_PARAMETER;
}

}  // namespace

ApiStatus decodeExposurePair(LoadedClip* clip, uint64_t frame, const FrameDecodeRequest& request) {
  if (!clip) return STATUS_NOT_LOADED;
  const ClipReader& reader = clip->reader();
  if (frame >= reader.frameCount()) return STATUS_OUT_OF_RANGE;
  if (const ApiStatus status = checkBlendRecord(reader, request.blend); status != STATUS_OK) return status;

  const float stops = reader.info().look.exposureStops;
  if (!(stops > kLeastStops)) return reader.hasExtendedHighlights() ? STATUS_INTERNAL_ERROR : STATUS_EXPOSURE_MISMATCH;
  return reader.hasExtendedHighlights() || getFeatureFlag(FLAG_EXT_HIGHLIGHTS_OFF) == 1
             ? decodeHighlightBlend(*clip, frame, request, stops)
             : decodeExposureBlend(*clip, frame, request, stops);
}

}  // namespace k7z
