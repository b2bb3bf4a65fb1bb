/*
 * Gives the asynchronous decoders one way to read a frame, whether from a loaded clip or from an
 * atom in memory. The finders check the request and return either an error status or a source,
 * whose summary tells the dimensions and the read size in advance. The source then reads into the
 * caller's buffer and fills a ClipInfo, which `describe` turns into the descriptor's decode
 * context. The planners settle which chunks the container gets.
 */
#include "decode/async/frame_source.h"

#include <algorithm>

#include "codecs/codec_kind.h"
#include "container/format/k7z_format.h"
#include "container/frame/frame_visitor.h"
#include "decode/async/async_mode.h"
#include "decode/clip/clip_state.h"
#include "decode/color/decode_context.h"
#include "decode/raw/raw_frame.h"
#include "image/output_job.h"

namespace k7z {
namespace {

bool isGpuDecodable(const ClipInfo& info) {
  const uint32_t kind = info.recording.codecKind;
  return info.headerVersion >= kVersion5 && (kind == CODEC_J2K_TILED || kind == CODEC_DCT16);
}

class ClipFrameSource final : public FrameSource {
 public:
  ClipFrameSource(const LoadedClip& clip, uint64_t track, uint64_t frame)
      : FrameSource(summaryOf(clip)), reader_(clip.sharedReader()), track_(track), frame_(frame) {}

  ApiStatus read(size_t index, MutableByteSpan buffer, uint32_t level, MetadataStore& store,
                 Exposure& out) const override {
    // Index 0 is the track that the job names, and any other index is track 1. A job for track 1
    // alone thus reads it as its first exposure.
    const VideoStream stream = streamOfTrack(index == 0 ? track_ : 1);
    // The reader's result is the length of the codec's input within `buffer`; a length of 0
    // becomes STATUS_UNSUITABLE below.
    out.codecInput = buffer.first(reader_->readFrameForDecode(stream, frame_, buffer, level, store, out.info));
    return out.codecInput.empty() ? STATUS_UNSUITABLE : STATUS_OK;
  }

  void describe(const ClipInfo& frame, ImageDescriptorChunk& descriptor) const override {
    DecodeContextRecord& context = descriptor.decodeContext;
    if (frame.isMovieClip()) {
      // A movie's frames record only their levels; the rest of the colour model is the clip's.
      fillDecodeContextRecord(reader_->info(), context);
      // Set after the record is filled from the clip, so that this frame's levels are the ones
      // that stand.
      context.color.movie.frameLevels = movieSensorLevelsOf(frame.colorProfile.record);
      context.sampleEncoding = static_cast<uint32_t>(SampleEncoding::kSquareLaw65536);
    } else {
      fillDecodeContextRecord(frame, context);
    }
    descriptor.lensCorrectionMode = static_cast<uint8_t>(frame.lensDistortionMode);
    // The frame's array sizes bound both loops, so the record's arrays must be at least as long.
    for (size_t i = 0; i < frame.lensCenter.size(); ++i) context.lensCenter[i] = frame.lensCenter[i];
    for (size_t i = 0; i < frame.lensDistortionCoefficients.size(); ++i)
      context.lensCoefficients[i] = frame.lensDistortionCoefficients[i];
  }

 private:
  // Shared ownership keeps the reader alive while the job waits, whatever becomes of the clip.
  const std::shared_ptr<ClipReader> reader_;
  const uint64_t track_;
  const uint64_t frame_;
};

class RawFrameSource final : public FrameSource {
 public:
  RawFrameSource(const Summary& summary, VideoFrame frame) : FrameSource(summary), frame_(std::move(frame)) {}

  ApiStatus read(size_t, MutableByteSpan buffer, uint32_t level, MetadataStore& store, Exposure& out) const override {
    // Reading works on a copy, which is pointed at the caller's buffer, so the stored frame stays
    // as parsed and can be read again.
    VideoFrame frame = frame_;
    frame.codestreamBuffer = buffer;
    const bool applied = applyHeaderToClipInfo(frame, out.info, store, level);
    store.pruneToFrameKeys();
    out.codecInput = frame.codestream();
    return applied && out.info.recording.codecKind <= CODEC_DCT16 ? STATUS_OK : STATUS_DECODE_FAILED;
  }

  void describe(const ClipInfo& frame, ImageDescriptorChunk& descriptor) const override {
    fillDecodeContextRecord(frame, descriptor.decodeContext);
  }

 private:
  const VideoFrame frame_;  // It points into the host's memory.
};

}  // namespace

FrameSource::Summary summaryOf(const LoadedClip& clip) {
  const ClipReader& reader = clip.reader();
  return {reader.width(), reader.height(), reader.files().readBufferSize(), isGpuDecodable(reader.info())};
}

// The order of the checks decides which status a job with several faults gets. The callback is
// tested here before a task exists, so a job with neither callback nor buffer gets
// STATUS_INVALID_PARAMETER, where `layOutContainer` would answer STATUS_BAD_BUFFER.
FoundSource findClipFrame(const AsyncFrameJob& job) {
  const LoadedClip* clip = loadedClip(job.clip);
  if (!clip) return {STATUS_NOT_LOADED};
  const uint64_t trackCount = clip->reader().isDualExposure() ? 2 : 1;
  if (job.frameIndex >= clip->reader().frameCount() || job.exposureTrack >= trackCount) return {STATUS_OUT_OF_RANGE};
  if (!job.callback) return {STATUS_INVALID_PARAMETER};
  return {STATUS_OK, std::make_unique<ClipFrameSource>(*clip, job.exposureTrack, job.frameIndex)};
}

// An atom whose header does not parse returns the parser's status; one that parses but cannot be
// walked, or has a pixel map, returns the caller's `unusable`.
FoundSource findRawFrame(ByteSpan atom, ApiStatus unusable) {
  VideoFrame frame;
  if (const ApiStatus status = parseHeaderFromMemory(atom, frame); status != STATUS_OK) return {status};

  // The walk gets its own copy, from which the dimensions are taken, and the source receives the
  // frame as parsed.
  VideoFrame walked = frame;
  ClipInfo info;
  if (FrameVisitor(&info, nullptr).decodeFramePayload(walked, PayloadMode::Metadata) != PayloadResult::Ok ||
      (frame.flags & kVideoHasPixelMap))
    return {unusable};
  const FrameSource::Summary summary{walked.width, walked.height, rawFrameReadSize(atom.size()), isGpuDecodable(info)};
  return {STATUS_OK, std::make_unique<RawFrameSource>(summary, std::move(frame))};
}

// Lengths are capped before the capacity is worked out, so one of 2^63 counts as 2^62 and leaves
// headroom below the 64-bit limit.
uint64_t rawFrameReadSize(uint64_t length) {
  constexpr uint64_t kLongest = uint64_t{1} << 62;
  return codecInputCapacityFor(std::min(length, kLongest));
}

// Two exposures need a mode that takes both as well as extended highlights on the clip: a
// quarter-resolution job gets one raw chunk even with highlights enabled. An unknown mode also
// plans for one, and fails later in the frame stage.
ContainerPlan planClipContainer(const LoadedClip& clip, uint32_t decodeMode, uint64_t rawChunkSize) {
  const AsyncMode* mode = AsyncMode::of(decodeMode);
  const bool both = mode && mode->takesBothExposures && clip.extendedHighlightsEnabled();
  return {both ? kMaxExposures : 1, rawChunkSize, clip.pixelFixes()};
}

// The clip is optional here and lends only its pixel fixes; without one the pointer is null and no
// pixel chunks are planned.
ContainerPlan planRawContainer(const AsyncFrameJob& job, uint64_t rawChunkSize) {
  const LoadedClip* clip = loadedClip(job.clip);
  return {1, rawChunkSize, clip ? clip->pixelFixes() : nullptr};
}

}  // namespace k7z
