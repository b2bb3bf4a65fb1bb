/*
 * Passes on an inner image without its cropped edge, pulling dominant red or blue towards the
 * pixel's brightness in near-black surroundings. Each tile is read with up to two more pixels per
 * side. takeDarkRow copies and measures each arriving row, and once the two rows below it are in,
 * dampDarkColor alters the copy, which then goes to the receiver. Brightness is taken before
 * damping, so a damped row does not affect its neighbours.
 */
#include "rawproc/demosaic/dark_color.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rawproc/demosaic/dark_color.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "kernels/simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace k7z::HWY_NAMESPACE {
namespace {

// Keeps a copy of the row, and measures each pixel's brightness: the mean of its channels, weighted by themselves.
void takeDarkRow(const SampleRow& row, float darkFloor, RowBuffer<uint16_t>& copy, float* brightness) {
  for (size_t x = 0; x < row.span.count; x += kLanes) {
    // The 0.0001 keeps the division defined when the floor and all channels are 0. Samples 10, 20
    // and 30 above the floor give 1400 / 60, about 23.3, where a plain mean gives 20.
    Floats squares = hn::Zero(kFloats), sum = splat(0.0001f);
    for (size_t c = 0; c < 3; ++c) {
      const Ints samples = loadSamples(row.channels[c] + x);
      storeSamples(samples, copy[c] + x);
      const Floats v = hn::Max(toFloats(samples), splat(darkFloor));
      squares = hn::MulAdd(v, v, squares);
      sum += v;
    }
    storeFloats(squares / sum, brightness + x);
  }
}

HWY_INLINE Floats averageDarkBrightness(const std::array<const float*, 5>& rows, size_t x) {
  // By distance from the centre, in rows and then in columns.
  constexpr float kWeights[3][3] = {{41, 26, 7}, {26, 16, 4}, {7, 4, 1}};
  const auto inRow = [x](const float* row, const float(&weights)[3]) HWY_ATTR {
    const Floats near = loadFloats(row + x - 1) + loadFloats(row + x + 1);
    const Floats far = loadFloats(row + x - 2) + loadFloats(row + x + 2);
    return hn::MulAdd(far, splat(weights[2]),
                      hn::MulAdd(near, splat(weights[1]), loadFloats(row + x) * splat(weights[0])));
  };
  const Floats near = inRow(rows[1], kWeights[1]) + inRow(rows[3], kWeights[1]);
  const Floats far = inRow(rows[0], kWeights[2]) + inRow(rows[4], kWeights[2]);
  // The 25 weights add up to 273: 41 + 4 * (26 + 16 + 7 + 1) + 8 * 4.
  return (inRow(rows[2], kWeights[0]) + near + far) * splat(1.0f / 273);
}

// Damps elements first..end - 1 of the row whose brightness is the middle one of the five.
void dampDarkColor(RowBuffer<uint16_t>& row, const std::array<const float*, 5>& brightness, size_t first, size_t end,
                   float darkFloor) {
  for (size_t x = first; x < end; x += kLanes) {
    const Floats level = (averageDarkBrightness(brightness, x) - splat(darkFloor)) * splat(1.0f / 6);
    if (hn::AllTrue(kFloats, level >= splat(1.0f))) continue;
    // The pull falls to 0 at 6 codes above the floor. An average 2 codes above gives level 1/3 and
    // pull 0.6, so a red of 20 with brightness 10 becomes 14.
    const Floats pull = hn::NegMulAdd(clampTo(level, 1.0f), splat(0.9f), splat(0.9f));
    const Floats r = toFloats(loadSamples(row[0] + x)), g = toFloats(loadSamples(row[1] + x)),
                 b = toFloats(loadSamples(row[2] + x));
    // Red wins a tie with blue. Where green is at least as large as both, neither mask is set.
    const auto red = hn::And(r > g, r >= b), blue = hn::AndNot(red, b > g);
    const auto damped = [&](Floats v) HWY_ATTR { return hn::MulAdd(pull, loadFloats(brightness[2] + x) - v, v); };
    storeSamples(roundToSample(hn::IfThenElse(red, damped(r), r)), row[0] + x, end - x);
    storeSamples(roundToSample(hn::IfThenElse(blue, damped(b), b)), row[2] + x, end - x);
  }
}

}  // namespace
}  // namespace k7z::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace k7z {

HWY_EXPORT(takeDarkRow);
HWY_EXPORT(dampDarkColor);

// `inner` is held by reference and must outlive this object. Each of its sides must be at least 2
// * crop, or the unsigned size wraps.
DarkColorDamper::DarkColorDamper(const ImageSource& inner, float darkFloor, size_t crop)
    : ImageSource({inner.size().width - 2 * crop, inner.size().height - 2 * crop}),
      inner_(inner),
      darkFloor_(darkFloor),
      crop_(crop) {}

void DarkColorDamper::readTile(const Tile& tile, RowReceiver receive) const {
  const Tile wanted = {tile.left + crop_, tile.top + crop_, tile.right + crop_, tile.bottom + crop_};
  const Tile read = wanted.grown(kReach, inner_.size());
  // Three sample rows suffice, as row next + 2 takes the slot of next - 1, already passed on.
  // Brightness needs five, since next - 2 is still averaged.
  std::array<RowBuffer<uint16_t>, kReach + 1> samples{};
  std::array<std::array<float, RowBuffer<float>::kCapacity>, 2 * kReach + 1> brightness{};
  const auto samplesOf = [&](size_t y) -> RowBuffer<uint16_t>& { return samples[y % samples.size()]; };
  const auto brightnessOf = [&](size_t y) { return brightness[y % brightness.size()].data(); };

  size_t next = wanted.top;
  const auto passOnRow = [&] {
    // Rows lacking two neighbours above or below go out undamped. The width test also keeps
    // read.width() - kReach from wrapping.
    if (next >= read.top + kReach && next + kReach < read.bottom && read.width() > 2 * kReach) {
      const std::array<const float*, 5> around = {brightnessOf(next - 2), brightnessOf(next - 1), brightnessOf(next),
                                                  brightnessOf(next + 1), brightnessOf(next + 2)};
      HWY_DYNAMIC_DISPATCH(dampDarkColor)(samplesOf(next), around, kReach, read.width() - kReach, darkFloor_);
    }
    receive({{tile.left, next - crop_, tile.width()}, samplesOf(next).from(wanted.left - read.left)});
    ++next;
  };

  inner_.readTile(read, [&](const SampleRow& row) {
    HWY_DYNAMIC_DISPATCH(takeDarkRow)(row, darkFloor_, samplesOf(row.span.y), brightnessOf(row.span.y));
    if (row.span.y == next + kReach) passOnRow();
  });
  while (next < wanted.bottom) passOnRow();
}

}  // namespace k7z
#endif
