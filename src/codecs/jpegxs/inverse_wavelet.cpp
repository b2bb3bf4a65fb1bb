/*
 * Adds to a RowPipeline the stages that turn one component's bands into its plane; each stage is a
 * lambda that computes its row y from rows of earlier stages or from the CoefficientWindow.
 * addComponent starts with the lowest band and has a WaveletBuilder merge in the others, level by
 * level. The builder counts through the band types as it goes, so its calls must come in exactly
 * that order. The lambdas hold references to stages and window, which therefore must stay in place
 * as long as the pipeline is used.
 */
#include "codecs/jpegxs/inverse_wavelet.h"

#include "codecs/jpegxs/row_kernels.h"
#include "codecs/jpegxs/star_tetrix.h"

namespace k7z::jpegxs {
namespace {

// Adds the stages of one component, taking its bands in the order of their types.
class WaveletBuilder {
 public:
  WaveletBuilder(RowPipeline& pipeline, const Codestream& stream, CoefficientWindow& window, int component)
      : pipeline_(pipeline), stream_(stream), window_(window), component_(component) {}

  // Every call uses up one band type. The shift is copied into the lambda, since the builder is
  // gone by the time rows are computed.
  RowStage& nextBand(int slots) {
    const int index = stream_.bandIndex(component_, nextType_++);
    const Band& band = stream_.bands()[index];
    return pipeline_.add(band.width, band.height, slots,
                         [&window = window_, index, shift = fractionBits()](RowStage& self, int y, int32_t* out) {
                           widenCoefficients(window.line(index, y), shift, out, self.width());
                         });
  }

  // The low half comes from a stage and is already wide; the high half is read straight from the
  // window, so the shift applies to it alone.
  RowStage& mergeRowsWithNextBand(RowStage& low, int slots) {
    const int index = stream_.bandIndex(component_, nextType_++);
    return pipeline_.add(low.width() + stream_.bands()[index].width, low.height(), slots,
                         [&low, &window = window_, index, shift = fractionBits()](RowStage& self, int y, int32_t* out) {
                           mergeAlongRow(low.row(y), window.line(index, y), shift, out, self.width());
                         });
  }

  // Uses up three types: the first widens the picture, the next two together form the high rows.
  // The two statements must not be swapped, or the bands would change places.
  RowStage& mergeWithNextThreeBands(RowStage& picture) {
    RowStage& low = mergeRowsWithNextBand(picture, 1);
    RowStage& high = mergeRowsWithNextBand(nextBand(1), 2);
    const auto compute = [&low, &high](RowStage& self, int y, int32_t* out) {
      if (y % 2 == 0) {
        // Row 0 asks for high row -1, and the last row of an odd height for one past the end, so
        // row() has to accept indexes just outside the stage.
        restoreEvenRow(low.row(y / 2), high.row(y / 2 - 1), high.row(y / 2), out, self.width());
      } else {
        // Odd rows are built from finished even rows of this same stage, and even rows never look
        // at their own stage, so the recursion is one step deep. The last row of an even height
        // has none below and uses the one above twice.
        const int32_t* above = self.row(y - 1);
        const int32_t* below = y + 1 < self.height() ? self.row(y + 1) : above;
        restoreOddRow(high.row(y / 2), above, below, out, self.width());
      }
    };
    // While an odd row is written, rows y - 1 and y + 1 must be held as well, so fewer than three
    // slots cannot work.
    return pipeline_.add(low.width(), low.height() + high.height(), 4, compute);
  }

 private:
  int fractionBits() const { return stream_.header().fractionBits; }

  RowPipeline& pipeline_;
  const Codestream& stream_;
  CoefficientWindow& window_;
  int component_;
  int nextType_ = 0;
};

// An odd width is rounded up, 5 columns becoming 3.
RowStage& halveRows(RowPipeline& pipeline, RowStage& in) {
  return pipeline.add((in.width() + 1) / 2, in.height(), 2,
                      [&in](RowStage& self, int y, int32_t* out) { averagePairs(in.row(y), out, self.width()); });
}

// The weight 4 is in eighths, as in nudgeEighths, so both rows count equally. With an odd height
// the last pair reaches one row below the input.
RowStage& halveColumns(RowPipeline& pipeline, RowStage& in) {
  return pipeline.add(in.width(), (in.height() + 1) / 2, 2, [&in](RowStage& self, int y, int32_t* out) {
    blendRows(in.row(2 * y), in.row(2 * y + 1), 4, out, self.width());
  });
}

// A low-pass value sits on the even sample of the pair that it replaces. The nudges move it to where an evenly spaced
// half-size mosaic has the component's site, which is worth 3 to 4 dB.
constexpr int nudgeEighths(int siteOffset) { return 1 + 2 * siteOffset; }

// Site 0 moves by one eighth of the distance to the next sample and site 1 by three. The last
// column reads one sample past the row's width.
RowStage& nudgeRight(RowPipeline& pipeline, RowStage& in, Site site) {
  return pipeline.add(in.width(), in.height(), 2, [&in, site](RowStage& self, int y, int32_t* out) {
    const int32_t* row = in.row(y);
    blendRows(row, row + 1, nudgeEighths(site.x), out, self.width());
  });
}

RowStage& nudgeDown(RowPipeline& pipeline, RowStage& in, Site site) {
  return pipeline.add(in.width(), in.height(), 2, [&in, site](RowStage& self, int y, int32_t* out) {
    blendRows(in.row(y), in.row(y + 1), nudgeEighths(site.y), out, self.width());
  });
}

}  // namespace

RowStage& addComponent(RowPipeline& pipeline, const Codestream& stream, CoefficientWindow& window, int component,
                       Resolution resolution) {
  const Header& header = stream.header();
  const bool half = resolution == Resolution::kHalf;
  WaveletBuilder builder(pipeline, stream, window, component);
  RowStage* picture = &builder.nextBand(2);
  // An exempt component has one band, already at full size, so half size means plain averaging in
  // both directions.
  if (component >= header.waveletComponents)
    return half ? halveColumns(pipeline, halveRows(pipeline, *picture)) : *picture;

  // Runs from the deepest level to the finest. With 5 and 2 levels, levels 5 to 3 merge one band
  // each and levels 2 and 1 three each, which with the first band makes all 10 types. Half size
  // leaves out level 1.
  for (int level = header.levelsX; level > (half ? 1 : 0); --level)
    picture = level > header.levelsY ? &builder.mergeRowsWithNextBand(*picture, 2)
                                     : &builder.mergeWithNextThreeBands(*picture);
  if (!half) return *picture;
  const Site site = siteOf(header.starTetrix, component);
  RowStage& nudged = nudgeRight(pipeline, *picture, site);
  // If level 1 has a vertical part, leaving it out has halved the height already and only the
  // nudge remains. Otherwise the rows are still at full height and must be averaged in pairs.
  return header.levelsY > 0 ? nudgeDown(pipeline, nudged, site) : halveColumns(pipeline, nudged);
}

}  // namespace k7z::jpegxs
