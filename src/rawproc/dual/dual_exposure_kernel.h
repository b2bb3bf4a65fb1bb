#pragma once

#include "image/output_job.h"
#include "rawproc/image_source.h"

namespace k7z {

// The last stage of a highlight blend: blends two exposures of Qlog10 codes, applies the job's look and writes the
// job's buffer.
class DualExposureKernel {
 public:
  // For the pyramid blend, the job's reconstructor holds the blend map of the first exposure.
  DualExposureKernel(const OutputJob& job, bool simpleBlend, const RgbPlanes& first, const RgbPlanes& second)
      : job_(job), simpleBlend_(simpleBlend), first_(first), second_(second) {}

  // False unless every pixel was written, which takes a job of colour version 4. Throws std::bad_alloc.
  [[nodiscard]] bool finish() const;

 private:
  const OutputJob& job_;
  bool simpleBlend_;
  RgbPlanes first_;
  RgbPlanes second_;
};

}  // namespace k7z
