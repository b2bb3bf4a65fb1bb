/*
 * Drives the asynchronous decoders as a host would. A job owns its buffer and receives the
 * callback, which records each status under a mutex; wait() hands the statuses out one by one.
 * Both decoders share one path that sizes the buffer, submits and waits.
 */
#include "support/host_job.h"

#include <algorithm>
#include <stdexcept>

#include "support/scenes.h"

namespace k7z::test {
namespace {

constexpr size_t kPage = 4096;

template <class Decoder>
ApiStatus runJob(const Decoder& decoder, HostJob& job, ByteView atom) {
  // An empty atom means that the job's own clip and frame are decoded. An existing buffer is kept
  // whatever its size.
  if (!job.outputBuffer) job.withBuffer(atom.empty() ? Decoder::sizeFor(job) : Decoder::sizeFor(atom, job.decodeMode));
  const ApiStatus status = atom.empty() ? decoder.submit(job) : decoder.submit(atom, job);
  // Throws before waiting, since wait() would block for good if no callback came.
  if (status != STATUS_OK) throw std::runtime_error("the job was refused with status " + std::to_string(status));
  return job.wait();
}

}  // namespace

HostJob::HostJob(ClipHandle* clipHandle, uint32_t mode, uint64_t frame) : AsyncFrameJob() {
  version = 1;
  size = 88;
  clip = clipHandle;
  frameIndex = frame;
  callback = done;
  decodeMode = mode;
}

HostJob& HostJob::withBuffer(uint64_t bytes, size_t misalignment) {
  memory_.assign(bytes + misalignment + 2 * kPage, kUnwritten);
  // The two spare pages leave guard bytes on both sides. If the memory begins 16 bytes past a page
  // boundary, start lies 4080 bytes in, plus the misalignment, and 4112 bytes remain after the
  // buffer.
  uint8_t* const start = memory_.data() + kPage - reinterpret_cast<uintptr_t>(memory_.data()) % kPage + misalignment;
  buffer_ = {start, bytes};
  outputBuffer = start;
  outputSize = bytes;
  return *this;
}

void HostJob::abort() { __atomic_store_n(&abortFlag, 1, __ATOMIC_RELAXED); }

void HostJob::done(AsyncFrameJob* job, ApiStatus status) {
  auto& self = static_cast<HostJob&>(*job);
  // Runs before the lock is taken, so onDone may call statuses() without a deadlock.
  if (self.onDone) self.onDone(status);
  const std::lock_guard lock(self.mutex_);
  self.statuses_.push_back(status);
  self.called_.notify_all();
}

ApiStatus HostJob::wait() {
  std::unique_lock lock(mutex_);
  // awaited_ counts the statuses already handed out, so a callback that came before this call is
  // not missed.
  called_.wait(lock, [this] { return statuses_.size() > awaited_; });
  return statuses_[awaited_++];
}

std::vector<ApiStatus> HostJob::statuses() const {
  const std::lock_guard lock(mutex_);
  return statuses_;
}

// A stray write of the value kUnwritten itself goes unnoticed.
bool HostJob::wroteOutsideItsBuffer() const {
  const auto written = [](uint8_t byte) { return byte != kUnwritten; };
  return std::any_of(memory_.data(), buffer_.data(), written) ||
         std::any_of(buffer_.data() + buffer_.size(), memory_.data() + memory_.size(), written);
}

ApiStatus CpuDecoder::run(HostJob& job, ByteView atom) const { return runJob(*this, job, atom); }

ApiStatus GpuDecoder::run(HostJob& job, ByteView atom) const { return runJob(*this, job, atom); }

bool defaultIdentifierHasPixelFixes() {
  // Declared first, so that it outlives the clip stored in it.
  const TempFolder folder;
  // Wide enough for the sites that test clips map.
  const HostClip clip(writeClip(clipOfScene(chartScene, 512, 192), folder.path()));
  HostJob job(clip);
  if (CpuDecoder(1).run(job) != STATUS_OK) throw std::runtime_error("a plain clip did not decode");
  return job.container().tags().size() > 2;  // "IMGD" and "RAW0", then a list of sites
}

}  // namespace k7z::test
