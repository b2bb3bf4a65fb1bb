/*
 * Sets up the pixel writer, puts the lens correction in front of the image if the job asks for it,
 * and runs the kernel of the job's colour version.
 */
#include "rawproc/output/output_stage.h"

#include "rawproc/corrections/lens_correction.h"
#include "rawproc/output/output_kernel_v1to3.h"
#include "rawproc/output/output_kernel_v4.h"
#include "rawproc/output/output_kernel_v5.h"

namespace k7z {
namespace {

bool runKernel(const OutputJob& job, const PixelWriter& writer, const ImageSource& image) {
  switch (job.colorVersion) {
    case 5: return OutputKernelV5(job, writer).finish(image);
    case 4: return OutputKernelV4(job, writer).finish(image);
    // Takes versions 1 to 3, and also any number without a case.
    default: return OutputKernelV1to3(job, writer).finish(image);
  }
}

}  // namespace

bool runOutputStage(OutputJob& job, const ImageSource& image) {
  job.planeWidth = image.size().width;
  job.planeHeight = image.size().height;
  const auto writer = PixelWriter::create(job, job.planeWidth, job.planeHeight);
  // The kernels dereference the LutSet in their constructors, so it is checked first.
  if (!writer || !job.lutSet) return false;
  if (job.lensCorrection) {
    // Without a usable model the image goes on uncorrected.
    if (const auto lens = LensModel::create(image.size(), job.lensCentre, job.lensCoefficients))
      return runKernel(job, *writer, LensCorrectionJob(*lens, image));
  }
  return runKernel(job, *writer, image);
}

}  // namespace k7z
