// The sinks of monochrome sensors, from colour version 3 on. They give the kernels the one picture as all three
// channels, which is what neutral colour differences would rebuild. No fix or filter applies.
#pragma once

#include "rawproc/image_size.h"
#include "rawproc/sinks/storing_sink.h"

namespace k7z {

// Native size: the codec's four planes are the four sites of each 2x2 cell, coded against each other as Bayer planes.
class MonochromeMosaicSink final : public StoringSink {
 public:
  // `output` is twice the plane size, or one more than that where the frame's size is odd.
  MonochromeMosaicSink(OutputJob& job, ImageSize output) : StoringSink(job, 0), output_(output) {}

  bool finish(const FrameDecodeOptions* options) override;

 private:
  ImageSize output_;
};

// Reduced sizes: the first plane alone.
class MonochromeScaledSink final : public StoringSink {
 public:
  explicit MonochromeScaledSink(OutputJob& job) : StoringSink(job, 0) {}

  bool finish(const FrameDecodeOptions* options) override;
};

}  // namespace k7z
