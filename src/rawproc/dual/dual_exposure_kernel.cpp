/*
 * Runs the chosen blend of the two exposures and passes it, while the blend is still alive, to an
 * OutputKernelV4 that applies the look and writes the pixels.
 */
#include "rawproc/dual/dual_exposure_kernel.h"

#include "color/tables/lut_set.h"
#include "rawproc/dual/dual_exposure_blender.h"
#include "rawproc/highlights/highlight_reconstructor.h"
#include "rawproc/output/output_kernel_v4.h"

namespace k7z {

bool DualExposureKernel::finish() const {
  const auto writer = PixelWriter::create(job_, first_[0].width, first_[0].height);
  if (!writer || !job_.lutSet || job_.colorVersion != 4) return false;

  // Only this copy loses the reconstructor; the pyramid blend below still takes its blend map from
  // job_.
  OutputJob lookOnly = job_;
  lookOnly.highlightReconstructor = nullptr;
  lookOnly.highlightAmount = 1;
  const auto applyLook = [&](const ImageSource& codes) { return OutputKernelV4(lookOnly, *writer).finish(codes); };

  const DualExposureBlender blender(first_, second_);
  if (simpleBlend_) return blender.blendSimple(job_.lutSet->clipCode, applyLook);
  return job_.highlightReconstructor && blender.blendPyramid(job_.highlightReconstructor->blendMap(), applyLook);
}

}  // namespace k7z
