// The inverse Star-Tetrix transform: lifting steps between neighbouring sites of the mosaic that turn the four
// components into the four colour planes. The planes stay apart, so each neighbour is a value of another plane at most
// one row and column away, and the mirroring at the mosaic's edges is the repetition that every RowStage does.
#pragma once

#include <array>

#include "codecs/jpegxs/header.h"
#include "codecs/jpegxs/row_pipeline.h"

namespace k7z::jpegxs {

// A row of the result is made from the components' rows this far above and below it.
inline constexpr int kStarTetrixRowsAbove = 1;
inline constexpr int kStarTetrixRowsBelow = 2;

// A position in the 2 x 2 cell.
struct Site {
  int x = 0;
  int y = 0;
};

Site siteOf(const StarTetrixParameters& parameters, int component);

using ComponentStages = std::array<RowStage*, kComponents>;

// Adds the transform's stages. Each result is the colour plane at its component's site.
ComponentStages addInverseStarTetrix(RowPipeline& pipeline, const StarTetrixParameters& parameters,
                                     ComponentStages components);

}  // namespace k7z::jpegxs
