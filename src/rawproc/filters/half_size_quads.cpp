/*
 * Each tile is rebuilt row by row. filterHalfSizeQuads sorts the 49 taps by the colour of the
 * mosaic site under them, and weightedMeanRow averages each colour on its own. It divides by the
 * weights that colour received, so the kernels need not sum to 1.
 */
#include "rawproc/filters/half_size_quads.h"

#include "rawproc/filters/weighted_mean.h"

namespace k7z {
namespace {

constexpr float kSigma = 1.5f;
constexpr float kSigmaStep = 0.1f;

}  // namespace

HalfSizeQuadFilter::HalfSizeQuadFilter(const BayerPlanes& planes, float sharpenAmount, float scale)
    : ImageSource({planes.width(), planes.height()}),
      planes_(planes),
      plain_(buildGaussian7x7(kSigma)),
      sharpening_(buildSharpenKernel7x7(kSigma, kSigmaStep, sharpenAmount)),
      scale_(scale) {}

void HalfSizeQuadFilter::readTile(const Tile& tile, RowReceiver receive) const {
  RowBuffer<uint16_t> out{};
  for (size_t y = tile.top; y < tile.bottom; ++y) {
    const RowSpan span = {tile.left, y, tile.width()};
    filterHalfSizeQuads(span, out);
    receive({span, out.from(0)});
  }
}

void HalfSizeQuadFilter::filterHalfSizeQuads(const RowSpan& span, RowBuffer<uint16_t>& out) const {
  // On the mosaic's checkerboard green gets 25 of the 49 taps, and red and blue 12 each.
  std::array<std::array<Tap, 25>, 3> taps;
  std::array<size_t, 3> counts{};
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      const size_t channel = colorOfSite(dx, dy);
      // The shift rounds down, so site offsets -3..3 become quad offsets -2..1, which the border
      // of 2 covers.
      const uint16_t* const row = planes_.ofSite(dx, dy).row(static_cast<ptrdiff_t>(span.y) + (dy >> 1));
      const SquareKernel<7>& kernel = channel == kGreen ? sharpening_ : plain_;
      taps[channel][counts[channel]++] = {row + span.x + (dx >> 1), kernel[dy + 3][dx + 3]};
    }
  }
  for (size_t c = 0; c < 3; ++c) weightedMeanRow({taps[c].data(), counts[c]}, scale_, out[c], span.count);
}

}  // namespace k7z
