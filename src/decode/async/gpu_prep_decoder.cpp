/*
 * Prepares frames for a GPU: each exposure's compressed codec input is read into the host's
 * container and nothing is decoded here. A submission checks in turn that the decoder is open, the
 * output size, the source and whether a GPU can decode it, then lays out the container and queues
 * a GpuPrepTask. The one thread of the frame stage later runs the task, which reads the exposures
 * into the chunks laid out before. Opening again first finishes the jobs of the earlier stage.
 */
#include "decode/async/gpu_prep_decoder.h"

#include "codecs/codec_kind.h"
#include "decode/clip/clip_state.h"

namespace k7z {
namespace {

// WorkerPool adds 3 to the depth, so its bound is 7 waiting jobs, besides the one that the thread
// is working on.
constexpr size_t kQueueDepth = 4;

class GpuPrepTask final : public AsyncDecodeTask {
 public:
  using AsyncDecodeTask::AsyncDecodeTask;

 private:
  // The raw chunks themselves serve as read buffers, so there is no copy afterwards. The first
  // exposure that fails ends the job with its status. The format code is written for each
  // exposure, and that of the last one stands.
  ApiStatus prepare(const AsyncMode& mode, ImageDescriptorChunk& descriptor) override {
    descriptor.layoutCode = FRAME_LAYOUT_COMPRESSED;
    for (size_t i = 0; i < exposureCount(); ++i) {
      FrameSource::Exposure frame;
      const ApiStatus status = readExposure(i, rawChunk(i), mode.gpuReadLevel, frame, descriptor);
      if (status != STATUS_OK) return status;
      descriptor.formatCode = frame.info.recording.codecKind == CODEC_DCT16 ? FRAME_FORMAT_DCT : FRAME_FORMAT_JPEG2000;
    }
    return STATUS_OK;
  }
};

ContainerPlan planFor(const LoadedClip& clip, uint32_t decodeMode) {
  // The compressed input is the whole content of a chunk, so the read size is also the chunk size.
  return planClipContainer(clip, decodeMode, summaryOf(clip).readSize);
}

}  // namespace

bool isClipGpuDecodable(const LoadedClip& clip) { return summaryOf(clip).gpuDecodable; }

void GpuPrepDecoder::open() {
  close();
  frameStage_ =
      std::make_unique<FrameStage>(1, kQueueDepth, [](auto task) { asAccepted(std::move(task))->runFrameStage(); });
}

void GpuPrepDecoder::close() {
  // The stage stays in place until the last callback has returned, since it may try to submit.
  if (frameStage_) frameStage_->stop();
  // From here on submissions answer STATUS_NOT_OPENED.
  frameStage_.reset();
}

uint64_t GpuPrepDecoder::requiredOutputSize(const AsyncFrameJob& job) {
  const LoadedClip* clip = loadedClip(job.clip);
  return clip && isClipGpuDecodable(*clip) ? containerSize(planFor(*clip, job.decodeMode)) : 0;
}

uint64_t GpuPrepDecoder::rawFrameOutputSize(uint64_t length) {
  return length == 0 ? 0 : containerSize({.rawChunkSize = rawFrameReadSize(length)});
}

ApiStatus GpuPrepDecoder::submitClipFrame(AsyncFrameJob& job) {
  if (!frameStage_) return STATUS_NOT_OPENED;
  // The required size is 0 for a clip that is not loaded or not decodable on a GPU, so this test
  // passes then and leaves the answer to the later ones.
  if (job.outputSize < requiredOutputSize(job)) return STATUS_BAD_BUFFER;
  FoundSource found = findClipFrame(job);
  if (found.status != STATUS_OK) return found.status;
  return submit(job, std::move(found.source), planFor(*loadedClip(job.clip), job.decodeMode));
}

ApiStatus GpuPrepDecoder::submitRawFrame(ByteSpan atom, AsyncFrameJob& job) {
  if (!frameStage_) return STATUS_NOT_OPENED;
  const uint64_t chunkSize = rawFrameReadSize(atom.size());
  if (job.outputSize < chunkSize) return STATUS_BAD_BUFFER;
  FoundSource found = findRawFrame(atom, STATUS_NOT_SUPPORTED);
  if (found.status != STATUS_OK) return found.status;
  return submit(job, std::move(found.source), planRawContainer(job, chunkSize));
}

ApiStatus GpuPrepDecoder::submit(AsyncFrameJob& job, std::unique_ptr<FrameSource> source, const ContainerPlan& plan) {
  if (!source->summary().gpuDecodable) return STATUS_NOT_SUPPORTED;
  std::unique_ptr<AsyncDecodeTask> task = std::make_unique<GpuPrepTask>(job, std::move(source));
  if (const ApiStatus status = task->layOutContainer(plan); status != STATUS_OK) return status;
  return queueAsyncDecodeTask(*frameStage_, std::move(task));
}

}  // namespace k7z
