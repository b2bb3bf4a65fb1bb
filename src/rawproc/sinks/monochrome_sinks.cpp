/*
 * Turns the stored planes of a monochrome frame into a grey picture by handing the output stage
 * one row as all three channels. The mosaic sink first restores plain samples, then weaves the
 * four planes into a source of twice their size and extends that to the output size; the scaled
 * sink passes the first plane three times.
 */
#include "rawproc/sinks/monochrome_sinks.h"

#include <utility>

#include "rawproc/output/output_stage.h"
#include "rawproc/planes/inter_plane.h"

namespace k7z {
namespace {

// The four planes, woven back into one picture.
class MosaicSource final : public ImageSource {
 public:
  explicit MosaicSource(const BayerPlanes& planes)
      : ImageSource({2 * planes.width(), 2 * planes.height()}), planes_(planes) {}

  void readTile(const Tile& tile, RowReceiver receive) const override {
    std::array<uint16_t, RowBuffer<uint16_t>::kCapacity> woven{};
    // Whole cells are woven, even where the tile starts or ends inside one: columns 3 to 7 give
    // first 1 and count 3, which weaves columns 2 to 7.
    const size_t first = tile.left / 2, count = (tile.right + 1) / 2 - first;
    // An odd left edge skips the first woven sample, which belongs to the column before the tile.
    const uint16_t* const grey = woven.data() + tile.left % 2;
    for (size_t y = tile.top; y < tile.bottom; ++y) {
      const uint16_t *even = planes_.ofSite(0, y).row(y / 2) + first, *odd = planes_.ofSite(1, y).row(y / 2) + first;
      for (size_t i = 0; i < count; ++i) {
        woven[2 * i] = even[i];
        woven[2 * i + 1] = odd[i];
      }
      receive({{tile.left, y, tile.width()}, {grey, grey, grey}});
    }
  }

 private:
  BayerPlanes planes_;
};

}  // namespace

bool MonochromeMosaicSink::finish(const FrameDecodeOptions*) {
  const BayerPlanes planes = BayerPlanes::of(store());
  // The mode is cleared as it is handed over, so the output stage finds the samples marked as
  // plain.
  restorePlainSamples(planes, std::exchange(job().interPlaneMode, 0));
  const MosaicSource mosaic(planes);
  return runOutputStage(job(), ExtendedSource(mosaic, output_));
}

bool MonochromeScaledSink::finish(const FrameDecodeOptions*) {
  job().interPlaneMode = 0;  // The first plane is plain in every mode.
  return runOutputStage(job(), PlaneSource(store()[0], store()[0], store()[0]));
}

}  // namespace k7z
