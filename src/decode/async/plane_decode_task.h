#pragma once

#include <array>
#include <memory>

#include "codecs/tile_decoder.h"
#include "decode/async/async_decode_task.h"
#include "image/output_job.h"
#include "rawproc/sinks/bayer_plane_sink.h"
#include "rawproc/sinks/fixed_point_sink_adapter.h"
#include "runtime/buffer_pool.h"

namespace k7z {

// A job of the CPU decoder. Its frame stage leaves slices, which decode straight into the container's planes.
class PlaneDecodeTask final : public AsyncDecodeTask {
 public:
  using AsyncDecodeTask::AsyncDecodeTask;

  // At submission, after the layout. False if memory runs out.
  bool borrowReadBuffers();

  // Before the frame stage: for how many threads the frame is to be cut into slices.
  void setPartThreads(size_t threads) { partThreads_ = static_cast<int>(threads); }

  // Of all exposures together, once the frame stage has succeeded.
  int sliceCount() const;
  // On any thread, in any order. Does nothing once the task has failed or was aborted: no slice waits for another
  // that has not started.
  void decodeSlice(int slice);

 private:
  struct ExposureDecode {
    int sliceCount() const { return tileDecoder ? tileDecoder->jobCount() : 0; }
    FrameSink& activeSink();

    PooledArray<uint8_t> readBuffer;
    OutputJob outputJob;
    BayerPlaneSink planeSink{outputJob};
    FixedPointSinkAdapter adapterSink{outputJob, planeSink};
    std::unique_ptr<TileDecoder> tileDecoder;
  };

  ApiStatus prepare(const AsyncMode& mode, ImageDescriptorChunk& descriptor) override;
  OutputJob makeOutputJob(const AsyncMode& mode, const ClipInfo& frame, MutableByteSpan planes) const;

  int partThreads_ = 1;
  std::array<ExposureDecode, kMaxExposures> exposures_;
};

}  // namespace k7z
