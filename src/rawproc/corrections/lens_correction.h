#pragma once

#include "rawproc/corrections/lens_model.h"
#include "rawproc/planes/plane_store.h"

namespace k7z {

// An image without its lens's radial distortion, resampled bicubically in integer arithmetic. Any pixel may come from
// anywhere, so this holds the recorded image whole.
class LensCorrectionJob final : public ImageSource {
 public:
  // The model is for the size of `recorded`, which is computed here, on all cores. Throws std::bad_alloc.
  LensCorrectionJob(const LensModel& model, const ImageSource& recorded);

  void readTile(const Tile& tile, RowReceiver receive) const override;

 private:
  LensModel model_;
  PlaneStore recorded_;
};

}  // namespace k7z
