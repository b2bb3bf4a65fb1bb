// The kernel of colour versions 1 to 3:
//
//   linearise, desaturate highlights, matrix, one table for each channel, truncate, pack
#pragma once

#include "image/output_job.h"
#include "kernels/pixel_writer.h"
#include "rawproc/image_source.h"

namespace k7z {

class OutputKernelV1to3 {
 public:
  // The job has a LutSet. Both outlive the kernel.
  OutputKernelV1to3(const OutputJob& job, const PixelWriter& writer)
      : job_(job), tables_(*job.lutSet), writer_(writer) {}

  // Runs on all cores. False unless it finished, as when the tables were built for another kind of pixel.
  [[nodiscard]] bool finish(const ImageSource& image) const;

 private:
  bool twelveBit() const { return job_.colorVersion <= 2; }
  void linearize(const SampleRow& samples, RgbRow& row) const;
  void lookUpAndPack(RowBuffer<uint16_t>& indices, RgbRow& row) const;

  const OutputJob& job_;
  const LutSet& tables_;
  const PixelWriter& writer_;
};

}  // namespace k7z
