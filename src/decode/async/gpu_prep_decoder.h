#pragma once

#include <k7z/async.h>

#include <memory>

#include "decode/async/async_decode_task.h"

namespace k7z {

// The GPU-preparation decoder of <k7z/async.h>, which has its rules and statuses. It is a frame stage alone, which
// reads each frame straight into the host's container.
class GpuPrepDecoder {
 public:
  ~GpuPrepDecoder() { close(); }

  void open();
  void close();

  static uint64_t requiredOutputSize(const AsyncFrameJob& job);
  static uint64_t rawFrameOutputSize(uint64_t length);

  ApiStatus submitClipFrame(AsyncFrameJob& job);
  ApiStatus submitRawFrame(ByteSpan atom, AsyncFrameJob& job);

 private:
  using FrameStage = WorkerPool<std::unique_ptr<AsyncDecodeTask>>;

  ApiStatus submit(AsyncFrameJob& job, std::unique_ptr<FrameSource> source, const ContainerPlan& plan);

  std::unique_ptr<FrameStage> frameStage_;  // Null unless opened.
};

bool isClipGpuDecodable(const LoadedClip& clip);

}  // namespace k7z
