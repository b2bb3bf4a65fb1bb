// The kernel of colour version 4. Its pipeline has two halves, which meet at Qlog10 codes:
//
//   linearise, balance clipped channels, camera matrix, soft floor, exposure, Qlog10 | CDL, saturation, 3D LUT, pack
//
// A plain decode runs both. A highlight blend runs the first on each exposure, with highlight reconstruction in place
// of the balance, and the second on their blend.
#pragma once

#include "image/output_job.h"
#include "kernels/linear_rows.h"
#include "kernels/pixel_writer.h"
#include "rawproc/image_source.h"

namespace k7z {

// Every phase runs on all cores, and answers false unless it finished.
class OutputKernelV4 {
 public:
  // The job has a LutSet. Both outlive the kernel.
  OutputKernelV4(const OutputJob& job, const PixelWriter& writer) : job_(job), tables_(*job.lutSet), writer_(writer) {}

  // Runs the phases that the job's highlight amount and reconstructor select.
  [[nodiscard]] bool finish(const ImageSource& image) const;

 private:
  bool runFullPipeline(const ImageSource& image) const;
  bool encodeReconstructed(const ImageSource& image) const;
  bool finishEncoded(const ImageSource& codes) const;

  bool hasTables() const;
  SampleForm sampleForm() const { return {job_.sampleEncoding, job_.interPlaneMode != 0}; }
  void encode(RgbRow& row, float scale) const;
  void applyLook(RgbRow& row) const;
  void pack(RgbRow& row) const;

  const OutputJob& job_;
  const LutSet& tables_;
  const PixelWriter& writer_;
};

}  // namespace k7z
