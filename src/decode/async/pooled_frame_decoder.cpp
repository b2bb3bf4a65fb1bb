#include "decode/async/pooled_frame_decoder.h"

#include <algorithm>

#include "decode/async/plane_decode_task.h"
#include "decode/clip/clip_state.h"
#include "decode/raw/raw_probes.h"
#include "runtime/numbers.h"
#include "runtime/platform.h"

namespace k7z {
namespace {

constexpr size_t kLeastQueueDepth = 2;
constexpr size_t kPartsPerFrame = 12;
constexpr size_t kFramesAtOnce = 4;  // More would leave threads idle at the end of a burst.

// 0 for an unknown mode.
uint64_t planeBytes(uint32_t decodeMode, uint32_t width, uint32_t height) {
  const AsyncMode* mode = AsyncMode::of(decodeMode);
  return mode ? mode->planeBytes(width, height) : 0;
}

ContainerPlan planFor(const LoadedClip& clip, uint32_t decodeMode) {
  return planClipContainer(clip, decodeMode, planeBytes(decodeMode, clip.reader().width(), clip.reader().height()));
}

// The frame stage and every slice hold the task. Whichever lets go last completes it, so that happens exactly once.
struct PartJob {
  std::shared_ptr<PlaneDecodeTask> task;
  int slice;
};

}  // namespace

struct PooledFrameDecoder::Stages {
  Stages(size_t threads, size_t queueDepth)
      : partStage(threads, kPartsPerFrame * queueDepth,
                  [](const PartJob& part) { part.task->decodeSlice(part.slice); }),
        frameStage(1, queueDepth, [this](auto task) { runFrameStage(asAccepted(std::move(task))); }) {}

  // Threads that share a frame finish it sooner, but wait for each other between its phases. Once each has work queued
  // anyway, it is better that they work on several frames at a time.
  size_t threadsForNextFrame() {
    const size_t threads = partStage.threadCount();
    return partStage.waitingCount() < threads ? threads : ceilDiv(threads, kFramesAtOnce);
  }

  void runFrameStage(AcceptedTask<PlaneDecodeTask> accepted) {
    PlaneDecodeTask& task = *accepted;
    task.setPartThreads(threadsForNextFrame());
    if (!task.runFrameStage()) return;
    std::shared_ptr<PlaneDecodeTask> shared;  // Out here, so that a failure is recorded before the task completes.
    try {
      shared = std::move(accepted);
      for (int slice = 0; slice < task.sliceCount(); ++slice)
        if (!partStage.push({shared, slice}, WhenFull::kWait)) return task.fail(STATUS_INTERNAL_ERROR);
    } catch (const std::bad_alloc&) {
      task.fail(STATUS_INTERNAL_ERROR);
    }
  }

  WorkerPool<PartJob> partStage;
  WorkerPool<std::unique_ptr<PlaneDecodeTask>> frameStage;
};

PooledFrameDecoder::PooledFrameDecoder() = default;

PooledFrameDecoder::~PooledFrameDecoder() { close(); }

void PooledFrameDecoder::open(uint32_t threads) {
  close();
  const size_t count = threads == 0 ? processorCount() : threads;
  stages_ = std::make_unique<Stages>(count, std::max(count, kLeastQueueDepth));
}

void PooledFrameDecoder::close() {
  if (!stages_) return;
  // The stages stay in place until the last callback has returned, since it may try to submit.
  stages_->frameStage.stop();
  stages_->partStage.stop();
  stages_.reset();
}

uint64_t PooledFrameDecoder::requiredOutputSize(const AsyncFrameJob& job) {
  const LoadedClip* clip = loadedClip(job.clip);
  const ContainerPlan plan = clip ? planFor(*clip, job.decodeMode) : ContainerPlan();
  return plan.rawChunkSize == 0 ? 0 : containerSize(plan);
}

uint64_t PooledFrameDecoder::rawFrameOutputSize(ByteSpan atom, uint32_t decodeMode) {
  const std::optional<ImageSize> size = probeRawFrameSize(atom);
  if (!size || size->width == 0 || size->height == 0 || !AsyncMode::of(decodeMode)) return 0;
  return containerSize({.rawChunkSize = planeBytes(decodeMode, static_cast<uint32_t>(size->width),
                                                   static_cast<uint32_t>(size->height))});
}

ApiStatus PooledFrameDecoder::submitClipFrame(AsyncFrameJob& job) {
  if (!stages_) return STATUS_NOT_OPENED;
  if (job.outputSize < requiredOutputSize(job)) return STATUS_BAD_BUFFER;
  FoundSource found = findClipFrame(job);
  if (found.status != STATUS_OK) return found.status;
  return submit(job, std::move(found.source), planFor(*loadedClip(job.clip), job.decodeMode));
}

ApiStatus PooledFrameDecoder::submitRawFrame(ByteSpan atom, AsyncFrameJob& job) {
  if (!stages_) return STATUS_NOT_OPENED;
  if (job.outputSize < requiredOutputSize(job)) return STATUS_BAD_BUFFER;
  FoundSource found = findRawFrame(atom, STATUS_INTERNAL_ERROR);
  if (found.status != STATUS_OK) return found.status;
  const FrameSource::Summary frame = found.source->summary();
  return submit(job, std::move(found.source),
                planRawContainer(job, planeBytes(job.decodeMode, frame.width, frame.height)));
}

ApiStatus PooledFrameDecoder::submit(AsyncFrameJob& job, std::unique_ptr<FrameSource> source,
                                     const ContainerPlan& plan) {
  if (plan.rawChunkSize == 0) return STATUS_INTERNAL_ERROR;
  auto task = std::make_unique<PlaneDecodeTask>(job, std::move(source));
  if (const ApiStatus status = task->layOutContainer(plan); status != STATUS_OK) return status;
  if (!task->borrowReadBuffers()) return STATUS_OUT_OF_MEMORY;
  if (stages_->partStage.threadCount() == 0) return STATUS_INTERNAL_ERROR;
  return queueAsyncDecodeTask(stages_->frameStage, std::move(task));
}

}  // namespace k7z
