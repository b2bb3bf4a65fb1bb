// The kernel of colour version 5, which paints as the camera did:
//
//   linearise, balance clipped channels, matrix | gains, to HSL, hue ranges, detail, to RGB, clip, black | tone, pack
//
// The part between the bars is in fixed point, under the job's gradeParameters.
#pragma once

#include "image/output_job.h"
#include "kernels/paint_rows.h"
#include "kernels/pixel_writer.h"
#include "rawproc/image_source.h"

namespace k7z {

class OutputKernelV5 {
 public:
  // The job has a LutSet. Both outlive the kernel.
  OutputKernelV5(const OutputJob& job, const PixelWriter& writer) : job_(job), tables_(*job.lutSet), writer_(writer) {}

  // Runs on all cores. False unless it finished. It makes no half floats.
  [[nodiscard]] bool finish(const ImageSource& image) const;

 private:
  void paintTile(const ImageSource& image, const Tile& tile) const;
  void paintTileWithDetail(const ImageSource& image, const Tile& tile) const;

  // The stages before the detail filter, and those after it.
  void paintToHsl(const SampleRow& samples, PaintRow& row) const;
  void packFromHsl(PaintRow& row) const;

  const OutputJob& job_;
  const LutSet& tables_;
  const PixelWriter& writer_;
};

}  // namespace k7z
