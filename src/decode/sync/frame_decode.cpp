/*
 * Turns one frame's codec data into the picture in the output buffer. runFrameDecode completes the
 * colour settings with the frame's sensor and grade, gets the lookup tables for them, describes
 * the work in an OutputJob, lets decodeTiles fill a sink slice by slice and then has the sink
 * finish the picture. The clip's part of the settings, which makeProcessingSettings supplies, has
 * to be in place before that. The job holds bare pointers to the tables and the output buffer, so
 * both must outlive the call to finish.
 */
#include "decode/sync/frame_decode.h"

#include <cmath>

#include "codecs/tile_decoder.h"
#include "color/tables/lut_set.h"
#include "decode/clip/sensor_class.h"
#include "decode/sync/frame_grade.h"
#include "rawproc/sinks/create_frame_sink.h"
#include "rawproc/sinks/fixed_point_sink_adapter.h"
#include "runtime/job_engine.h"

namespace k7z {
namespace {

constexpr uint32_t kFirstGenerationIso = 320;

// At most one branch applies, so a look that is moved to the fixed ISO keeps its saturation and
// hqv as given. An early colour sensor up to version 3 keeps them too.
void applySensorRules(ProcessingSettings& settings, const ClipInfo& clip) {
  if (settings.colorVersion <= 2 && !clip.lookFromHeader) {
    // These versions rate every clip at one ISO.
    settings.exposure += std::log2(static_cast<float>(settings.iso) / kFirstGenerationIso);
    // The exposure above needs the old ISO, so this comes second: ISO 640 becomes 320 with one
    // stop more exposure.
    settings.iso = kFirstGenerationIso;
  } else if (clip.sensor.isMonochrome()) {
    if (settings.colorVersion <= 3) settings.saturation = 1;
    settings.hqv = 0;
  } else if (!isEarlyColorSensor(clip.sensor) || settings.colorVersion >= 4) {
    settings.hqv = 1;
  }
}

// Without one, a job at colour version 5 keeps its neutral paint.
std::optional<FrameGrade> gradeOf(const ClipInfo& frame, const ProcessingSettings& settings) {
  if (settings.colorVersion != 5 || frame.recording.codecKind == CODEC_JPEG_XS) return std::nullopt;
  return FrameGrade(frame.gradeSectionMask, frame.grade, frame.gradeDetailForm);
}

// The output is sized from the clip's header, which a frame may contradict. Codecs can only halve, so any other frame
// would be cropped or leave part of the picture blank.
bool reducesTo(ImageSize frame, ImageSize output) {
  // These are the shifts that sizeShiftOf can give, and width and height must match at the same
  // one. If the header says 4096 x 2160 but the frame is 2048 x 1080, a full-size output fails,
  // while a quarter-size one of 1024 x 540 passes at shift 1.
  constexpr int kSixteenthSize = 4;
  for (int shift = 0; shift <= kSixteenthSize; ++shift)
    if (output == ImageSize{frame.width >> shift, frame.height >> shift}) return true;
  return false;
}

// The sink with the frame's planes in it, or null. It is made only once the codec has found that its data fits them.
std::unique_ptr<FrameSink> decodeTiles(ByteSpan codecInput, OutputJob& job, const SinkRequest& request) {
  if (!planFramePlanes(job, request)) return nullptr;
  const auto decoder = createTileDecoder(codecInput, job, static_cast<int>(JobEngine::threadCount()));
  std::unique_ptr<FrameSink> sink = decoder ? createFrameSink(job, request) : nullptr;
  if (!sink) return nullptr;

  FixedPointSinkAdapter adapter(job, *sink);
  // The adapter wraps the same sink, so the sink returned below is the right one on either path.
  FrameSink& receiver = decoder->codecKind() == CODEC_WAVELET ? adapter : *sink;
  decoder->attachSink(receiver);
  const auto decodeSlice = [&](size_t slice) { return decoder->decodeJob(receiver, job, static_cast<int>(slice)); };
  // A false result drops the sink, so a frame whose slices failed never reaches finish.
  return parallelFor(decoder->jobCount(), decodeSlice) ? std::move(sink) : nullptr;
}

}  // namespace

// Only CODEC_DCT16 looks at the variant. A codec without a case counts as linear.
SampleEncoding sampleEncodingOf(const ClipInfo& info) {
  switch (info.recording.codecKind) {
    case CODEC_J2K_TILED:
    case CODEC_WAVELET: return SampleEncoding::kSquareLaw65535;
    case CODEC_DCT16: return info.codecVariant != 0 ? SampleEncoding::kSquareLaw65536 : SampleEncoding::kDctCurve;
    default: return SampleEncoding::kLinear;
  }
}

OutputJob outputJobForCodec(const ClipInfo& frame) {
  OutputJob job;
  job.interPlaneMode = static_cast<int32_t>(frame.codecVariant);
  job.sampleEncoding = sampleEncodingOf(frame);
  job.linearSamples = frame.recording.codecKind == CODEC_JPEG_XS;
  // Other codecs keep the job's default black level.
  if (job.linearSamples) job.blackLevel = frame.colorProfile.record.blackCode;
  return job;
}

ProcessingSettings makeProcessingSettings(const FrameDecodeParams& params, const ClipInfo& clip) {
  ProcessingSettings settings = params.look;
  // Half floats count as integer output here; only OUTPUT_BGRA_FLOAT_BOTTOM_UP does not.
  settings.integerOutput = params.outputFormatCode != OUTPUT_BGRA_FLOAT_BOTTOM_UP;
  settings.sensorBlackLevel = clip.look.blackLevel;
  settings.nativeIso = clip.recording.nativeIso;
  settings.movieColor.profile = clip.colorProfile;
  if (settings.hdrModeFlag) settings.vesk += clip.look.exposureStops;
  applySensorRules(settings, clip);
  return settings;
}

// For CODEC_JPEG_XS only the frame's colour record is taken, and the sensor and calibration fields
// stay as they were.
void adoptFrameSensor(ProcessingSettings& settings, const ClipInfo& frame) {
  if (frame.recording.codecKind == CODEC_JPEG_XS) {
    settings.movieColor.frameRecord = frame.colorProfile.record;
    return;
  }
  settings.sensor = frame.sensor;
  settings.calibrationMode = frame.recording.ndShutterType;
  settings.calibrationKey = frame.recording.ndStops;
}

// Needs settings that have been through applySensorRules, as it copies their hqv. Leaves lutSet
// and gradeParameters to the caller.
OutputJob makeOutputJob(const ClipInfo& frame, const FrameDecodeParams& params, const ProcessingSettings& settings) {
  OutputJob job = outputJobForCodec(frame);
  job.detail = params.detail;
  job.denoise = params.denoise;
  job.sharpness = params.sharpnessMode;
  // Up to version 3 this takes a later colour sensor, from version 4 one that is not monochrome.
  // Otherwise the three fields keep the job's defaults, whatever the host asked for.
  if (settings.colorVersion <= 3 ? isLaterColorSensor(frame.sensor) : !frame.sensor.isMonochrome()) {
    job.debFilter = params.multiPassFilter;
    job.flashingPixelAdjust = params.flashingPixelStrength;
    job.maskLineAdjust = params.patternCorrection;
  }
  job.lensCorrection = params.lensCorrection && frame.lensDistortionMode != 0;
  job.lensCentre = frame.lensCenter;
  job.lensCoefficients = frame.lensDistortionCoefficients;

  job.colorVersion = settings.colorVersion;
  job.highlightDesaturation = settings.hqv;
  for (size_t c = 0; c < 3; ++c) {
    job.lift[c] = settings.liftGammaGain[c].lift;
    job.gamma[c] = settings.liftGammaGain[c].gamma;
    job.gain[c] = settings.liftGammaGain[c].gain;
  }
  job.highlightReconstructor = params.highlightReconstructor;
  job.highlightAmount = params.highlightAmount;
  job.outputBuffer = params.outputBuffer;
  job.outputFormat = params.outputFormatCode;
  return job;
}

bool runFrameDecode(const ClipInfo& frame, ByteSpan codecInput, const FrameDecodeParams& params,
                    ProcessingSettings settings) {
  const SinkRequest sinkRequest{.output = {params.outputWidth, params.outputHeight},
                                .frame = {frame.recording.width, frame.recording.height},
                                .halfMode = params.halfMode,
                                .monochrome = frame.sensor.isMonochrome()};
  if (!reducesTo(sinkRequest.frame, sinkRequest.output)) return false;
  // The tables are acquired for the settings as they stand, so premium mode, sensor and grade must
  // all be set before acquireLutSet.
  settings.premiumMode = settings.colorVersion > 3 && (sinkRequest.isNative() || sinkRequest.isExactHalf());
  adoptFrameSensor(settings, frame);
  const std::optional<FrameGrade> grade = gradeOf(frame, settings);
  if (grade) grade->addTo(settings);
  const std::shared_ptr<const LutSet> tables = acquireLutSet(settings);
  if (!tables) return false;

  OutputJob job = makeOutputJob(frame, params, settings);
  job.lutSet = tables.get();
  // The grade's parameters are worked out from the tables, so they can only follow them.
  if (grade) job.gradeParameters = grade->parameters(settings.gammaCurve, *tables);
  const std::unique_ptr<FrameSink> sink = decodeTiles(codecInput, job, sinkRequest);
  return sink && sink->finish(&params.options);
}

}  // namespace k7z
