/*
 * Computes the version 5 paint one pixel at a time, as the reference for the kernel tests. Each
 * pixel passes through gain and knee, conversion to HSL, and the hue and saturation controls. Its
 * lightness is then filtered with its neighbours before it returns to RGB for white clip and
 * black. All steps use integer arithmetic in which the place of each truncation and added half
 * matters, because the kernel is compared with no tolerance. Reordering a multiplication and a
 * division here would change results.
 */
#include "paint_model.h"

namespace k7z::test {
namespace {

using Rgb = std::array<int64_t, 3>;

// Hue runs from 0 to 65535 around the circle, saturation from 0 to 65536 for full, and lightness
// from 0 to 65535.
struct HslPixel {
  int64_t hue, saturation, lightness;
};

int64_t limited(int64_t v) { return std::clamp<int64_t>(v, 0, 65535); }

// A gain of 4096 means one, and adding 2048 rounds. The knee acts before the limit, so values that
// the gain pushes past 65535 can still be brought back into range.
int64_t gained(int64_t v, size_t c, const GradeParameterBlock& b) {
  v = ((v + b.inputBias[c]) * b.gain[c] + b.flareBias[c] * 4096 + 2048) / 4096;
  if (b.kneeEnabled[c] && v >= b.kneePoint[c])
    v = b.kneePoint[c] + ((v - b.kneePoint[c]) * b.kneeSlope[c] / 16384 + 1) / 2;
  return limited(v);
}

HslPixel toHsl(int64_t r, int64_t g, int64_t b) {
  const int64_t most = std::max({r, g, b}), least = std::min({r, g, b}), sum = most + least, delta = most - least;
  // Greys leave early because the hue below divides by delta.
  if (delta == 0) return {0, 0, (sum + 1) / 2};
  const int64_t lead = most == r ? g - b : most == g ? b - r : r - g;
  // Red sits at both ends of the circle: when g < b the lead is negative, so counting down from
  // 65535 avoids a negative hue. On ties red goes before green, and green before blue.
  const int64_t base = most == r ? (g < b ? 65535 : 0) : most == g ? 21845 : 43691;
  return {base + lead * 21845 / delta / 2, delta * 65536 / (sum < 65536 ? sum : 131072 - sum), (sum + 1) / 2};
}

HslPixel shifted(HslPixel p, const GradeParameterBlock& b) {
  HueRange axis{};
  // The search runs downwards and stops at the first hit, so the highest matching index wins where
  // ranges overlap.
  for (int i = 15; i >= 0 && !axis.enabled; --i)
    if (b.hueRanges[i].enabled && b.hueRanges[i].low <= p.hue && p.hue <= b.hueRanges[i].high) axis = b.hueRanges[i];
  // 1024 is neutral. The order of the branches sets priority: the ceiling beats low key, which
  // beats knee saturation. Above the ceiling the zone is 0, so only a positive axis offset can
  // keep any colour.
  int64_t zone = 1024;
  if (b.whiteClipEnabled && p.lightness > b.lightnessCeiling)
    p.lightness = b.lightnessCeiling, zone = 0;
  else if (b.lowKeyEnabled && p.lightness <= b.lowKeyThreshold)
    zone = b.lowKeyGain;
  else if (b.kneeSatEnabled && p.lightness >= b.kneeSatThreshold)
    zone = b.kneeSatGain;
  const int64_t gain = (std::max<int64_t>(axis.saturationOffset + zone, 0) * b.saturationGain / 512 + 1) / 2;
  // The mask wraps the hue: 0 - 21845 becomes 43691. It also keeps the sector index in toRgb
  // within 0 to 5.
  return {(p.hue + axis.hueShift) & 65535, std::min<int64_t>((p.saturation * gain / 512 + 1) / 2, 65536), p.lightness};
}

Rgb toRgb(const HslPixel& pixel) {
  const auto [h, s, l] = pixel;
  const int64_t t = l < 32768 ? l * (s + 65536) : (l + s) * 65536 - l * s;
  if (t < 32768) return {};
  // q is the largest channel, p the smallest, and d the part of their distance covered within the
  // current sixth of the circle. Lightness 4000 with saturation 32768 gives q = 6000 and p = 2000.
  const int64_t q = (t / 32768 + 1) / 2, p = 2 * l - q, d = ((q - p) * (6 * h % 65536) / 32768 + 1) / 2;
  const Rgb sectors[] = {{q, p + d, p}, {q - d, q, p}, {p, q, p + d}, {p, q - d, q}, {p + d, p, q}, {q, p, q - d}};
  return sectors[6 * h / 65536];
}

// Here the weighted sum is the new lightness itself. Changes within the coring are dropped; a
// larger one counts in full, without the coring subtracted, up to the limits.
int64_t simpleDetail(int64_t l, int64_t sum, const GradeParameterBlock& b) {
  const int64_t v = (sum / 2048 + 1) / 2, delta = v - l;
  if (std::abs(delta) <= b.detailCoring) return l;
  if (delta > 0) return delta <= b.detailLimitUp ? v : limited(l + b.detailLimitUp);
  return -delta <= b.detailLimitDown ? v : limited(l - b.detailLimitDown);
}

// Here the sum is a reference from which the pixel's detail is measured, and the coring is
// subtracted from the detail. Level 2048 changes nothing. With a detail of 100, a coring of 20 and
// limits that do not bite, level 3072 adds 640 and level 1024 takes off 40.
int64_t extendedDetail(int64_t l, int64_t sum, const GradeParameterBlock& b) {
  const int64_t detail = l - ((sum + 2048) >> 12);
  if (std::abs(detail) <= b.detailCoring) return l;
  const int64_t most = (detail > 0 ? b.detailLimitUp : b.detailLimitDown) + b.detailCoring;
  const int64_t size = std::min(std::abs(detail), most) - b.detailCoring;
  const int64_t boost = (detail > 0 ? size : -size) * (2 * b.detailLevel - 4096);
  return limited(l + (b.detailLevel >= 2048 ? (boost + 128) >> 8 : (boost + 2048) >> 12));
}

int64_t filtered(const HslPixel& p, const Grid& lightness, int x, int y, const GradeParameterBlock& b) {
  const auto within = [](int64_t v, GradeInterval range) { return range.low <= v && v <= range.high; };
  if (b.filterMode == 0 || !within(p.saturation, b.filterSatRange) || !within(p.lightness, b.filterLightRange) ||
      !(within(p.hue, b.filterHueRangeA) || within(p.hue, b.filterHueRangeB)))
    return p.lightness;
  // Index -1 maps to 1 and size to size - 2. In an image one pixel wide or high these still fall
  // outside, and the clamped read brings them back to 0.
  const auto mirrored = [](int i, int size) { return i < 0 ? 1 : i == size ? size - 2 : i; };
  int64_t sum = 0;
  for (int k = 0; k < 9; ++k) {
    const int column = x + k % 3 - 1, row = y + k / 3 - 1;
    const int u = mirrored(column, lightness.width()), v = mirrored(row, lightness.height());
    // Only mode 2 uses the mirrored neighbours; in the other modes, positions outside the image
    // add nothing to the sum.
    if (b.filterMode == 2 || (u == column && v == row))
      sum += b.filterWeights[k] * static_cast<int64_t>(lightness.clamped(u, v));
  }
  return b.filterMode == 2 ? extendedDetail(p.lightness, sum, b) : simpleDetail(p.lightness, sum, b);
}

}  // namespace

RgbGrids paintModel(const RgbGrids& codes, const GradeParameterBlock& block) {
  const auto hslAt = [&](int x, int y) {
    const auto at = [&](size_t c) { return gained(static_cast<int64_t>(codes[c](x, y)), c, block); };
    return shifted(toHsl(at(0), at(1), at(2)), block);
  };
  // The filter needs its neighbours' lightness after the shift but before any filtering, so this
  // plane is completed first and never updated.
  const Grid lightness(codes[0].width(), codes[0].height(),
                       [&](int x, int y) { return static_cast<double>(hslAt(x, y).lightness); });
  RgbGrids out = codes;
  for (int y = 0; y < lightness.height(); ++y) {
    for (int x = 0; x < lightness.width(); ++x) {
      HslPixel pixel = hslAt(x, y);
      pixel.lightness = filtered(pixel, lightness, x, y, block);
      const Rgb rgb = toRgb(pixel);
      for (size_t c = 0; c < 3; ++c) {
        // White clip comes before the black bias, so a positive bias can lift a channel above its
        // clip level again. The inner limit is needed because toRgb can return 65536.
        const int64_t top = block.whiteClipEnabled ? block.whiteClipLevel[c] : 65535;
        out[c](x, y) = static_cast<double>(limited(std::min(limited(rgb[c]), top) + block.blackBias[c]));
      }
    }
  }
  return out;
}

}  // namespace k7z::test
