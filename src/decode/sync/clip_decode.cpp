/*
 * Decodes one frame of a loaded clip, from the host's request to the finished picture.
 * decodeTrackFrame sends requests for both exposures elsewhere; for the rest it checks the
 * arguments, translates the request into parameters, and adds the clip's colour match. The two
 * decodeFrame overloads then add the pixel fixes and read and decode the code-stream.
 */
#include "decode/sync/clip_decode.h"

#include "decode/sync/exposure_pair_decode.h"
#include "decode/sync/frame_decode.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

// A host has no code for colour version 1, so such a clip starts at 2.
DecodeLimits decodeLimitsOf(const ClipReader& reader) {
  DecodeLimits limits = decodeLimitsOf(reader.info());
  limits.lowestColorVersion = reader.colorGeneration() + 1;
  return limits;
}

// An unknown decode mode counts as a shift of 2, so extended highlights alone do not select the
// pair for it. Shifts 0 and 1 do.
bool wantsBothExposures(const LoadedClip* clip, const FrameDecodeRequest& request) {
  return request.blend ||
         (clip && clip->extendedHighlightsEnabled() && sizeShiftOf(request.decodeMode).value_or(2) <= 1);
}

}  // namespace

ApiStatus decodeTrackFrame(LoadedClip* clip, uint64_t track, uint64_t frame, const FrameDecodeRequest& request) {
  // Comes before the other checks, so on this path the track is not looked at and the clip may
  // still be null.
  if (wantsBothExposures(clip, request)) return decodeExposurePair(clip, frame, request);
  if (track > 1) return STATUS_INVALID_PARAMETER;
  if (!clip) return STATUS_NOT_LOADED;
  ClipReader& reader = clip->reader();
  if (frame >= reader.frameCount()) return STATUS_OUT_OF_RANGE;
  if (track == 1 && !reader.isDualExposure()) return STATUS_EXPOSURE_MISMATCH;

  ClipProcessingRecord clipLook = clip->lookSettings();
  FrameDecodeParams params;
  // Settings in the request take the place of the clip's own look; the two are not merged.
  const ApiStatus status = translateDecodeRequest(request, request.processing ? *request.processing : clipLook,
                                                  decodeLimitsOf(reader), params);
  if (status != STATUS_OK) return status;

  // Must follow the translation, which fills `params`.
  applyColorMatch(*clip, params.look);
  return decodeFrame(*clip, streamOfTrack(track), frame, params, storeOf(request.metadata)) ? STATUS_OK
                                                                                            : STATUS_DECODE_FAILED;
}

void applyColorMatch(LoadedClip& clip, ProcessingSettings& look) {
  if (!hasExtendedFeatures()) return;
  const ColorMatch match = clip.colorMatch().get();
  look.colorMatchEnabled = match.enabled;
  look.colorMatchMatrix = match.matrix;
}

// `params` is a copy, so attaching the fixes leaves the caller's options alone. The shared pointer
// holds the list until the decode is over.
bool decodeFrame(LoadedClip& clip, VideoStream stream, uint64_t frame, FrameDecodeParams params,
                 MetadataStore* frameMetadata) {
  const std::shared_ptr<const PixelFixList> fixes = clip.pixelFixes();
  if (fixes) fixes->attachTo(params.options);
  return decodeFrame(clip.reader(), stream, frame, params, frameMetadata);
}

bool decodeFrame(ClipReader& reader, VideoStream stream, uint64_t frame, const FrameDecodeParams& params,
                 MetadataStore* frameMetadata) try {
  const ProcessingSettings settings = makeProcessingSettings(params, reader.info());
  ClipInfo frameInfo;
  return reader.withFiles([&](ClipFileSet& files) {
    // `frame` counts from 0 but the read counts from 1, so frame 0 asks for 1. The decode stays
    // inside the callback because the input lies in the file set's scratch buffer.
    const ByteSpan input = files.readCodestreamToScratch(stream, frame + 1, frameInfo, frameMetadata);
    return !input.empty() && runFrameDecode(frameInfo, input, params, settings);
  });
} catch (const std::exception&) {
  // An exception ends up as a plain failure, which decodeTrackFrame reports as
  // STATUS_DECODE_FAILED.
  return false;
}

}  // namespace k7z
