/*
 * Matches a job to a number of halvings of the frame's planes and gives the window at that size,
 * or nothing if the sizes do not agree exactly.
 */
#include "codecs/frame_window.h"

#include "image/output_job.h"

namespace k7z {
namespace {

// The frame's side is in mosaic samples; the plane of an odd one may have been rounded either way.
bool fitsFrame(int codedSide, int frameSide, int marginBefore, int marginAfter) {
  // A frame side of 1921 with margins 4 and 0 allows a coded side of 964 or 965.
  return codedSide >= marginBefore + frameSide / 2 && codedSide <= marginBefore + (frameSide + 1) / 2 + marginAfter;
}

}  // namespace

std::optional<FrameWindow> findFrameWindow(const TileTable& table, TileEntry& entry, const OutputJob& job,
                                           int maxReduction) {
  if (table.planesPerTile != 1 || table.tiles.size() != 1 || !job.wantsFloatSamples()) return std::nullopt;

  const int fullWidth = table.frameWidth / 2;
  const int fullHeight = table.frameHeight / 2;
  if (!fitsFrame(entry.width, table.frameWidth, entry.left, entry.right)) return std::nullopt;
  if (!fitsFrame(entry.height, table.frameHeight, entry.top, entry.bottom)) return std::nullopt;

  const auto wantedWidth = static_cast<int64_t>(job.planeWidth);
  const auto wantedHeight = static_cast<int64_t>(job.planeHeight);
  if (wantedWidth <= 0 || wantedHeight <= 0) return std::nullopt;
  // Must come after the tests above, which need the coded size: this rescales the entry, so the
  // margins read below are reduced ones.
  const std::optional<int> reduction = computeResolutionDiscard(entry, maxReduction, table.firstTileLeftMargin,
                                                                fullWidth, fullHeight, wantedWidth, wantedHeight);
  // Halving rounds down: a plane side of 1081 must be wanted as 540 at reduction 1, and no other
  // size will do.
  if (!reduction || fullWidth >> *reduction != wantedWidth || fullHeight >> *reduction != wantedHeight)
    return std::nullopt;

  return FrameWindow{.reduction = *reduction,
                     .left = entry.left,
                     .top = entry.top,
                     .width = fullWidth >> *reduction,
                     .height = fullHeight >> *reduction,
                     .slotCount = job.planeCount == 1 || job.planeCount == 3 ? static_cast<int>(job.planeCount) : 4};
}

}  // namespace k7z
