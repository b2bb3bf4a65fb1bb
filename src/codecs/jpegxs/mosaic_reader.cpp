#include "codecs/jpegxs/mosaic_reader.h"

#include <algorithm>

#include "codecs/jpegxs/inverse_wavelet.h"
#include "codecs/jpegxs/row_kernels.h"
#include "runtime/numbers.h"

namespace k7z::jpegxs {
namespace {

// The precinct rows that the wavelet needs above and below those of its results.
int waveletReach(const Header& header) { return header.levelsY > 0 ? 1 : 0; }

// The first precinct row that a row of cells depends on.
int windowTop(const Header& header, Resolution resolution, int y) {
  const int componentRow = (y - kStarTetrixRowsAbove) * (resolution == Resolution::kHalf ? 2 : 1);
  return std::max((componentRow >> header.levelsY) - waveletReach(header), 0);
}

// The most precinct rows that a row of cells depends on.
int windowHeight(const Header& header, Resolution resolution) {
  const int rows = kStarTetrixRowsAbove + 1 + kStarTetrixRowsBelow;
  const int componentRows = resolution == Resolution::kHalf ? 2 * rows + 2 : rows;
  return 1 + ceilDiv(componentRows - 1, 1 << header.levelsY) + 2 * waveletReach(header);
}

}  // namespace

MosaicSize mosaicSize(const Header& header, Resolution resolution) {
  const int scale = resolution == Resolution::kFull ? 2 : 1;
  return {scale * header.width, scale * header.height};
}

MosaicReader::MosaicReader(const Codestream& stream, Resolution resolution)
    : header_(stream.header()),
      resolution_(resolution),
      window_(stream, resolution, windowHeight(header_, resolution)),
      sampleStride_(roundUp(header_.width + kRowSlack, size_t{32})),
      samples_(kComponents * sampleStride_) {
  for (int component = 0; component < kComponents; ++component)
    planes_[component] = &addComponent(pipeline_, stream, window_, component, resolution);
  planes_ = addInverseStarTetrix(pipeline_, header_.starTetrix, planes_);
  pipeline_.allocate();
}

CellRow MosaicReader::read(int y) {
  // Red looks up and blue looks down, so in this order no stage has to go back for a row.
  constexpr int kOrder[kComponents] = {2, 3, 0, 1};
  window_.moveTo(windowTop(header_, resolution_, y));
  CellRow cells{};
  for (const int component : kOrder) {
    RowStage& plane = *planes_[component];
    uint16_t* const samples = samples_.data() + component * sampleStride_;
    scaleToOutput(header_.scaling, plane.row(y), samples, plane.width());
    const Site site = siteOf(header_.starTetrix, component);
    cells[site.y][site.x] = samples;
  }
  return cells;
}

}  // namespace k7z::jpegxs
