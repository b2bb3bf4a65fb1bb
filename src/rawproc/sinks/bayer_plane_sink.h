#pragma once

#include "image/frame_sink.h"
#include "image/output_job.h"

namespace k7z {

// The sink of the asynchronous CPU decoder: lays the raw 16-bit planes R, G1, B and G2 one after another into the
// job's buffer, for a GPU back-end to process. It writes no more than job.planeCount planes, and nothing unless the
// format is OUTPUT_RAW_PLANES. Rows must be floats. It uses no threads of its own and borrows no memory.
class BayerPlaneSink final : public FrameSink {
 public:
  // The job outlives the sink.
  explicit BayerPlaneSink(const OutputJob& job) : job_(job) {}

  void putRows(const DecodedRows& rows) override;
  bool finish(const FrameDecodeOptions*) override { return true; }

 private:
  const OutputJob& job_;
};

}  // namespace k7z
