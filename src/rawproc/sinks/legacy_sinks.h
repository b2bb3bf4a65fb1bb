// The full- and half-size sinks of colour sensors at colour versions 1 to 3. They keep red and blue as differences from
// green, and the square law, all the way to the kernel. Below version 3 their planes hold 12-bit samples.
#pragma once

#include "rawproc/image_size.h"
#include "rawproc/sinks/storing_sink.h"

namespace k7z {

// Native size: corrects the Bayer planes, denoises the colour, upsamples and sharpens the green.
class FullResSink final : public StoringSink {
 public:
  // `output` is twice the plane size, or one more than that where the frame's size is odd.
  FullResSink(OutputJob& job, ImageSize output);

  bool finish(const FrameDecodeOptions* options) override;

 private:
  ImageSize output_;
};

// Exactly half size: corrects the Bayer planes and filters each quad into a pixel.
class HalfResSinkV1to3 final : public StoringSink {
 public:
  explicit HalfResSinkV1to3(OutputJob& job);

  bool finish(const FrameDecodeOptions* options) override;
};

}  // namespace k7z
