// The sinks of colour sensors.
#pragma once

#include "rawproc/image_size.h"
#include "rawproc/sinks/storing_sink.h"

namespace k7z {

// Native size at colour versions 4 and 5: corrects the Bayer planes and demosaics them.
class FullResSinkV4 final : public StoringSink {
 public:
  // `output` is twice the plane size, or one more than that where the frame's size is odd.
  FullResSinkV4(OutputJob& job, ImageSize output);

  bool finish(const FrameDecodeOptions* options) override;

 private:
  ImageSize output_;
};

// Exactly half size at colour versions 4 and 5: corrects the Bayer planes and makes a pixel of each quad.
class HalfResSink final : public StoringSink {
 public:
  explicit HalfResSink(OutputJob& job);

  bool finish(const FrameDecodeOptions* options) override;
};

// Any other size: the codec's three scaled planes are the picture, and no fix or filter applies.
class ScaledFrameSink final : public StoringSink {
 public:
  explicit ScaledFrameSink(OutputJob& job) : StoringSink(job, 0) {}

  bool finish(const FrameDecodeOptions* options) override;
};

}  // namespace k7z
