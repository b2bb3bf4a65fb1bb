#pragma once

#include <k7z/async.h>

#include <atomic>
#include <memory>

#include "decode/async/async_mode.h"
#include "decode/async/chunked_frame_container.h"
#include "decode/async/frame_source.h"
#include "decode/async/worker_pool.h"

namespace k7z {

// A job from its submission to its callback. Each decoder derives its own kind.
//
// Destroying a task tells the host nothing, which is right for a job that is refused. The frame stage turns each that
// it takes from its queue into an AcceptedTask.
class AsyncDecodeTask {
 public:
  AsyncDecodeTask(AsyncFrameJob& job, std::unique_ptr<FrameSource> source);
  virtual ~AsyncDecodeTask() = default;

  // At submission: claims the job's buffer. STATUS_BAD_BUFFER, or STATUS_INVALID_PARAMETER without a callback.
  ApiStatus layOutContainer(const ContainerPlan& plan);

  // Reads the frame and writes the descriptor. False if the task has failed or was aborted.
  bool runFrameStage() noexcept;

  // On any thread. The first failure is the one reported.
  void fail(ApiStatus status);

  struct Complete {
    // Frees the task, and only then calls back: the host may free the job and its buffer there.
    void operator()(AsyncDecodeTask* task) const noexcept;
  };

 protected:
  // Reads each exposure, and sets the descriptor's format and layout codes.
  virtual ApiStatus prepare(const AsyncMode& mode, ImageDescriptorChunk& descriptor) = 0;

  ApiStatus readExposure(size_t index, MutableByteSpan buffer, uint32_t level, FrameSource::Exposure& out,
                         ImageDescriptorChunk& descriptor) const;

  const FrameSource::Summary& summary() const { return source_->summary(); }
  size_t exposureCount() const { return exposureCount_; }
  MutableByteSpan rawChunk(size_t exposure) const { return container_.rawChunk(exposure); }

  // On any thread. An abort that is seen here replaces any other status.
  bool mayGoOn();

 private:
  ApiStatus readFrame();

  AsyncFrameJob& job_;  // After the submission only its abort flag is read.
  const AsyncFrameCallback callback_;
  const AsyncMode* const mode_;
  MetadataStore* const hostStore_;
  const std::unique_ptr<FrameSource> source_;
  size_t exposureCount_ = 0;
  ChunkedFrameContainer container_;
  std::atomic<ApiStatus> status_ = STATUS_OK;
};

// Calls back when it is let go, by whatever path.
template <class Task>
using AcceptedTask = std::unique_ptr<Task, AsyncDecodeTask::Complete>;

template <class Task>
AcceptedTask<Task> asAccepted(std::unique_ptr<Task> task) {
  return AcceptedTask<Task>(task.release());
}

// Queues a task whose container is laid out, waiting for room.
template <class Task>
ApiStatus queueAsyncDecodeTask(WorkerPool<std::unique_ptr<Task>>& frameStage, std::unique_ptr<Task> task) {
  if (frameStage.threadCount() == 0) return STATUS_INTERNAL_ERROR;
  // A callback may be holding up the very thread that would make room, in this decoder or by way of another.
  const WhenFull whenFull = onPoolThread ? WhenFull::kExceedBound : WhenFull::kWait;
  return frameStage.push(std::move(task), whenFull) ? STATUS_OK : STATUS_NOT_OPENED;
}

}  // namespace k7z
