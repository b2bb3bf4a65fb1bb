#include "rawproc/dual/dual_exposure_blender.h"

#include <algorithm>

#include "rawproc/dual/gaussian_blur.h"
#include "rawproc/dual/motion_mask.h"
#include "rawproc/dual/pyramid_blend.h"
#include "rawproc/dual/threshold_blend.h"

namespace k7z {

bool DualExposureBlender::blendSimple(float clipCode, Receiver receive) const {
  return receive(ThresholdBlend(first_, second_, clipCode));
}

bool DualExposureBlender::blendPyramid(Plane<const float> weightPlane, Receiver receive) const {
  const ImageSize size = sizeOf(weightPlane);
  const int levels = std::max(pyramidLevelLimit(size) - 4, 2);

  std::optional<RgbWorkPlanes<uint16_t>> withTrails;
  if (const auto motion = findMotionMask(first_, second_, weightPlane)) {
    if (!writePlanes(PyramidBlend(second_, first_, *motion, levels), withTrails.emplace(size))) return false;
  }
  const WorkPlane<float> mask(size);
  return GaussianBlurJob(static_cast<float>(std::max(size.width, size.height)) / 256).blur(weightPlane, mask) &&
         receive(PyramidBlend(first_, withTrails ? RgbPlanes(*withTrails) : second_, mask, levels));
}

}  // namespace k7z
