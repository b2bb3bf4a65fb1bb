#include "rawproc/output/output_stage.h"

#include "rawproc/output/output_kernel_v4.h"

namespace k7z {

bool runOutputStage(OutputJob& job, const ImageSource& image) {
  job.planeWidth = image.size().width;
  job.planeHeight = image.size().height;
  const auto writer = PixelWriter::create(job, job.planeWidth, job.planeHeight);
  if (!writer || !job.lutSet || job.lensCorrection) return false;
  return job.colorVersion == 4 && OutputKernelV4(job, *writer).finish(image);
}

}  // namespace k7z
