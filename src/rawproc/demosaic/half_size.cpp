#include "rawproc/demosaic/half_size.h"

#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/demosaic/half_size.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Moves a colour sample towards the middle of its quad: it is mixed with the 2x2 block that starts at `upper`.
HWY_INLINE Ints centred(const float* own, const float* upper, const float* lower) {
  const Floats block = (loadFloats(upper) + loadFloats(upper + 1)) + (loadFloats(lower) + loadFloats(lower + 1));
  return toInts(hn::MulAdd(loadFloats(own), splat(0.75f), hn::Trunc(block * splat(0.25f)) * splat(0.25f)));
}

void reconstructHalfSizeSimple(const BayerPlanes& planes, const BlackAndGain& levels, const Tile& tile,
                               RowReceiver receive) {
  // Red's block lies to the left and below, blue's to the right and above. So red rows start one column early, and
  // each step keeps the lower row of both as the next upper one.
  RowBuffer<float> first{}, second{};
  RowBuffer<float>* upper = &first;
  RowBuffer<float>* lower = &second;
  RowBuffer<uint16_t> out{};
  const size_t count = tile.width();
  const auto loadColors = [&](ptrdiff_t y) {
    std::swap(upper, lower);
    applyBlackAndGain(levels, kRed, planes.r.row(y + 1) + tile.left - 1, count + 1, (*lower)[0]);
    applyBlackAndGain(levels, kBlue, planes.b.row(y) + tile.left, count + 1, (*lower)[2]);
  };

  loadColors(static_cast<ptrdiff_t>(tile.top) - 1);
  for (size_t y = tile.top; y < tile.bottom; ++y) {
    loadColors(static_cast<ptrdiff_t>(y));
    applyBlackAndGain(levels, kGreen, planes.g1.row(y) + tile.left, count, first[1]);
    applyBlackAndGain(levels, kGreen, planes.g2.row(y) + tile.left, count, second[1]);
    for (size_t x = 0; x < count; x += kLanes) {
      storeSamples(centred((*upper)[0] + x + 1, (*upper)[0] + x, (*lower)[0] + x), out[0] + x);
      storeSamples(toInts((loadFloats(first[1] + x) + loadFloats(second[1] + x)) * splat(0.5f)), out[1] + x);
      storeSamples(centred((*lower)[2] + x, (*upper)[2] + x, (*lower)[2] + x), out[2] + x);
    }
    receive({{tile.left, y, count}, out.from(0)});
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(reconstructHalfSizeSimple);

void HalfSizeReconstruction::readTile(const Tile& tile, RowReceiver receive) const {
  HWY_DYNAMIC_DISPATCH(reconstructHalfSizeSimple)(planes_, levels_, tile, receive);
}

}  // namespace k7z
#endif
