#pragma once

#include "image/frame_sink.h"
#include "image/output_job.h"

namespace k7z {

// Stands between the wavelet codec, which delivers 32-bit fixed point, and any other sink, which it gives floats. So
// it cannot serve a job that wants integers: there it passes no rows on, and its finish fails.
class FixedPointSinkAdapter final : public FrameSink {
 public:
  // Both outlive the adapter.
  FixedPointSinkAdapter(const OutputJob& job, FrameSink& sink) : job_(job), sink_(sink) {}

  // Leaves the codec's rows as they are. Throws std::bad_alloc.
  void putRows(const DecodedRows& rows) override;
  bool finish(const FrameDecodeOptions* options) override { return job_.wantsFloatSamples() && sink_.finish(options); }

  // Of the low two bits, 0, 1 and 2 stand for 28, 27 and 26 fraction bits. 3 is refused and counts as 0.
  bool setFixedPointScale(int mode) override;

 private:
  const OutputJob& job_;
  FrameSink& sink_;
  int fractionBits_ = 28;
};

}  // namespace k7z
