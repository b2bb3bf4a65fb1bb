// A pixel with a clipped channel has lost its hue. This stage gives it the hue of the pixels that border the clipped
// areas nearby, the more so the brighter it is, and keeps its brightness.
#pragma once

#include "kernels/linear_rows.h"
#include "rawproc/image_source.h"
#include "rawproc/planes/work_plane.h"

namespace k7z {

class HighlightReconstructor {
 public:
  // Takes a row of linear red, green and blue, which it may rewrite. Many threads call it at once.
  using Receiver = FunctionRef<void(RgbRow&)>;

  // Throws std::bad_alloc.
  explicit HighlightReconstructor(ImageSize size) : blendMap_(size) {}

  // Hands every pixel of the image to `receive`, rebuilt; an image under 128 pixels wide is only linearised.
  // `whiteLevels` are LutSet::clipLevels. False unless it finished. Throws std::bad_alloc.
  [[nodiscard]] bool reconstruct(const ImageSource& image, SampleForm form, const Vec3& whiteLevels, Receiver receive);

  // Whether reconstruct() writes the blend map.
  void setRecordMask(bool on) { recordMask_ = on; }

  // How much of each pixel was replaced, 0..1.
  Plane<const float> blendMap() const { return blendMap_; }

 private:
  bool passThrough(const ImageSource& image, SampleForm form, Receiver receive);

  WorkPlane<float> blendMap_;
  bool recordMask_ = true;
};

}  // namespace k7z
