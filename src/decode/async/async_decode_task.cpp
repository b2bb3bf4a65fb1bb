/*
 * Carries a job from the claim on its buffer to the host's callback. The container must be laid
 * out before the frame stage runs, because that stage writes the descriptor into it. The derived
 * class's `prepare` fetches the exposures through `readExposure`. One atomic status collects the
 * outcome, and the deleter passes it to the host.
 */
#include "decode/async/async_decode_task.h"

#include "metadata/metadata_store.h"

namespace k7z {

AsyncDecodeTask::AsyncDecodeTask(AsyncFrameJob& job, std::unique_ptr<FrameSource> source)
    : job_(job),
      callback_(job.callback),
      mode_(AsyncMode::of(job.decodeMode)),
      hostStore_(storeOf(job.metadataStore)),
      source_(std::move(source)) {}

ApiStatus AsyncDecodeTask::layOutContainer(const ContainerPlan& plan) {
  if (!job_.outputBuffer || job_.outputSize == 0) return STATUS_BAD_BUFFER;
  if (!callback_) return STATUS_INVALID_PARAMETER;
  const auto container = ChunkedFrameContainer::layOut(job_.outputBuffer, job_.outputSize, plan);
  if (!container) return STATUS_BAD_BUFFER;
  container_ = *container;
  exposureCount_ = plan.exposureCount;
  return STATUS_OK;
}

bool AsyncDecodeTask::runFrameStage() noexcept {
  if (!mayGoOn()) return false;
  try {
    status_ = readFrame();
  } catch (...) {
    status_ = STATUS_DECODE_FAILED;
  }
  // The second look at the abort flag catches a request that came while the frame was being read.
  return status_ == STATUS_OK && mayGoOn();
}

ApiStatus AsyncDecodeTask::readFrame() {
  // The layout does not look at the mode, so an unknown one is reported only here.
  if (!mode_) return STATUS_INVALID_PARAMETER;
  ImageDescriptorChunk descriptor{};
  descriptor.width = summary().width;
  descriptor.height = summary().height;
  descriptor.decodeMode = mode_->recordedCode;
  descriptor.exposureCode = exposureCount_ == 1 ? FRAME_ONE_EXPOSURE : FRAME_TWO_EXPOSURES;
  const ApiStatus status = prepare(*mode_, descriptor);
  // The descriptor is written even if `prepare` failed, with whatever had been filled in by then.
  container_.setDescriptor(descriptor);
  return status;
}

ApiStatus AsyncDecodeTask::readExposure(size_t index, MutableByteSpan buffer, uint32_t level,
                                        FrameSource::Exposure& out, ImageDescriptorChunk& descriptor) const {
  // Reading needs a store to write to; without one from the host, the metadata goes here and is
  // dropped on return.
  MetadataStore unwanted;
  const ApiStatus status = source_->read(index, buffer, level, hostStore_ ? *hostStore_ : unwanted, out);
  if (status == STATUS_OK) source_->describe(out.info, descriptor);
  return status;
}

bool AsyncDecodeTask::mayGoOn() {
  if (__atomic_load_n(&job_.abortFlag, __ATOMIC_RELAXED) != 0) status_ = STATUS_ABORTED;
  return status_ == STATUS_OK;
}

void AsyncDecodeTask::fail(ApiStatus status) {
  ApiStatus none = STATUS_OK;
  // The exchange succeeds only while the status is still STATUS_OK, so threads that fail together
  // cannot replace each other's status.
  status_.compare_exchange_strong(none, status);
}

void AsyncDecodeTask::Complete::operator()(AsyncDecodeTask* task) const noexcept {
  // All that the callback needs is copied out first, since the task's members are gone after the
  // delete.
  AsyncFrameJob* const job = &task->job_;
  const AsyncFrameCallback callback = task->callback_;
  const ApiStatus status = task->status_;
  delete task;
  try {
    callback(job, status);
  } catch (...) {
    // The host has been told, and the other jobs still need this thread.
  }
}

}  // namespace k7z
