#pragma once

#include <k7z/async.h>

#include <memory>

#include "decode/async/frame_source.h"

namespace k7z {

// The CPU decoder of <k7z/async.h>, which has its rules and statuses. The frame stage, one thread, reads each frame and
// queues its slices for the part stage.
class PooledFrameDecoder {
 public:
  PooledFrameDecoder();
  ~PooledFrameDecoder();

  // 0 threads means one for each processor.
  void open(uint32_t threads);
  void close();

  static uint64_t requiredOutputSize(const AsyncFrameJob& job);
  static uint64_t rawFrameOutputSize(ByteSpan atom, uint32_t decodeMode);

  ApiStatus submitClipFrame(AsyncFrameJob& job);
  ApiStatus submitRawFrame(ByteSpan atom, AsyncFrameJob& job);

 private:
  struct Stages;

  ApiStatus submit(AsyncFrameJob& job, std::unique_ptr<FrameSource> source, const ContainerPlan& plan);

  std::unique_ptr<Stages> stages_;  // Null unless opened.
};

}  // namespace k7z
