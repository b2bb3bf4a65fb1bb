// A host's side of the asynchronous decoders. Using it needs the shared library.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "support/container_reader.h"
#include "support/host_clip.h"

namespace k7z::test {

// A job with its buffer and a record of its callbacks. It can be submitted again and again.
class HostJob : public AsyncFrameJob {
 public:
  explicit HostJob(ClipHandle* clipHandle, uint32_t mode = DECODE_FULL_RES_PREMIUM, uint64_t frame = 0);
  HostJob(const HostJob&) = delete;
  HostJob& operator=(const HostJob&) = delete;

  // Gives it a buffer of that size, `misalignment` bytes past a page boundary, filled with kUnwritten.
  HostJob& withBuffer(uint64_t bytes, size_t misalignment = 0);
  void abort();

  // Waits for one more callback, and answers its status.
  ApiStatus wait();
  // Those of all callbacks so far.
  std::vector<ApiStatus> statuses() const;

  ByteView bytes() const { return buffer_; }
  ContainerReader container() const { return ContainerReader(buffer_); }
  bool wroteOutsideItsBuffer() const;

  static constexpr uint8_t kUnwritten = 0xA5;
  // Runs inside each callback, before that is recorded.
  std::function<void(ApiStatus)> onDone;

 private:
  static void done(AsyncFrameJob* job, ApiStatus status);

  Bytes memory_;
  ByteView buffer_;
  mutable std::mutex mutex_;
  std::condition_variable called_;
  std::vector<ApiStatus> statuses_;
  size_t awaited_ = 0;
};

// The two opened decoders, with the same members so that one test can drive either. `run` submits a job and waits for
// it, first giving it a buffer if it has none; a refusal throws std::runtime_error.
struct CpuDecoder : Owned<CpuDecoderHandle, K7Z_CAA> {
  explicit CpuDecoder(uint32_t threadCount = 3) : Owned(K7Z_CAB()), threads(threadCount) { open(); }

  void open() const { K7Z_CAC(get(), threads); }
  void close() const { K7Z_CAD(get()); }
  static uint64_t sizeFor(const AsyncFrameJob& job) { return K7Z_CAG(&job); }
  static uint64_t sizeFor(ByteView atom, uint32_t mode) { return K7Z_CAI(atom.data(), atom.size(), mode); }
  ApiStatus submit(AsyncFrameJob& job) const { return K7Z_CAE(get(), &job); }
  ApiStatus submit(ByteView atom, AsyncFrameJob& job) const { return K7Z_CAJ(get(), atom.data(), atom.size(), &job); }
  ApiStatus run(HostJob& job, ByteView atom = {}) const;

  uint32_t threads;
};

struct GpuDecoder : Owned<GpuDecoderHandle, K7Z_CGA> {
  GpuDecoder() : Owned(K7Z_CGB()) { open(); }

  void open() const { K7Z_CGC(get()); }
  void close() const { K7Z_CGD(get()); }
  static uint64_t sizeFor(const AsyncFrameJob& job) { return K7Z_CGG(&job); }
  static uint64_t sizeFor(ByteView atom, uint32_t) { return K7Z_CGH(atom.size()); }
  ApiStatus submit(AsyncFrameJob& job) const { return K7Z_CGE(get(), &job); }
  ApiStatus submit(ByteView atom, AsyncFrameJob& job) const { return K7Z_CGI(get(), atom.data(), atom.size(), &job); }
  ApiStatus run(HostJob& job, ByteView atom = {}) const;
};

// Whether a clip of the builder's default identifier, opened now, gets pixels repaired that it does not map itself: the
// library lends the pixel-fix list of each clip that it opens to every later clip of that identifier, until it is
// finalized.
bool defaultIdentifierHasPixelFixes();

}  // namespace k7z::test
