#include "color/vym2/look.h"

#include <numbers>

#include "color/math/transfer_functions.h"
#include "color/vym2/color_space.h"
#include "color/vym2/parametric_log.h"

namespace k7z {
namespace {

constexpr Matrix3 REC709_TO_YCBCR{
    {0.212649f, 0.715169f, 0.072182f}, {-0.114596f, -0.385404f, 0.5f}, {0.5f, -0.454162f, -0.045838f}};
constexpr Matrix3 YCBCR_TO_REC709{{1, 0, 1.574701f}, {1, -0.187288f, -0.468224f}, {1, 1.855637f, 0}};

constexpr Primaries kLookPrimaries{{0.589015f, 0.323538f}, {0.258256f, 0.709291f}, {0.190634f, 0.096445f}, kWhiteD65};

// A corner of the RGB cube as YCbCr, and the factor by which the look moves colours of that hue away from grey.
struct HueVertex {
  Vec3 ycbcr;
  float gain;
};

// Clockwise in the chroma plane.
constexpr HueVertex kHuePolygon[] = {
    {REC709_TO_YCBCR * Vec3{1, 0, 0}, 1},     {REC709_TO_YCBCR * Vec3{1, 0, 1}, 1},
    {REC709_TO_YCBCR * Vec3{0, 0, 1}, 1},     {REC709_TO_YCBCR * Vec3{0, 1, 1}, 1.1f},
    {REC709_TO_YCBCR * Vec3{0, 1, 0}, 1.15f}, {REC709_TO_YCBCR * Vec3{1, 1, 0}, 1.05f},
};

float chromaCross(const Vec3& a, const Vec3& b) { return a[1] * b[2] - a[2] * b[1]; }

// Writes the chroma as a sum of the two vertices beside it and scales each share. Neighbouring sectors test their
// common edge with the very same product, so rounding cannot drop a pure hue between them.
Vec3 warpThroughPolygon(const Vec3& rgb) {
  const Vec3 ycbcr = REC709_TO_YCBCR * rgb;
  for (size_t i = 0; i < std::size(kHuePolygon); ++i) {
    const HueVertex& from = kHuePolygon[i];
    const HueVertex& to = kHuePolygon[(i + 1) % std::size(kHuePolygon)];
    const float area = chromaCross(from.ycbcr, to.ycbcr);
    const float fromShare = -chromaCross(to.ycbcr, ycbcr) / area;
    const float toShare = chromaCross(from.ycbcr, ycbcr) / area;
    if (fromShare < 0 || toShare < 0) continue;
    const Vec3 warped = from.ycbcr * (fromShare * from.gain) + to.ycbcr * (toShare * to.gain);
    return YCBCR_TO_REC709 * Vec3{ycbcr[0], warped[1], warped[2]};
  }
  return rgb;
}

// Moves the HSV value towards the luma. With hue and saturation kept, that is a gain.
Vec3 replaceHsvValue(const Vec3& rgb, float lumaWeight) {
  const float value = mix(rgb.max(), dot(REC709_TO_YCBCR[0], rgb), lumaWeight);
  return rgb.max() == 0 ? Vec3::all(value) : rgb * (value / rgb.max());
}

// 1 for the hues of skin and red, falling smoothly to 0 on both sides. Angles are in degrees.
float hueSectorWeight(const Vec3& ycbcr) {
  constexpr float kCentre = 104.24016f;
  constexpr float kRampStart = -86.06323f, kFullStart = -43.031616f, kFullEnd = 23.254786f, kRampEnd = 46.50957f;
  float offset = kCentre - std::atan2(ycbcr[2], ycbcr[1]) * 180 / std::numbers::pi_v<float>;
  if (offset > 180) offset -= 360;
  if (!(offset > kRampStart && offset < kRampEnd)) return 0;
  const float w =
      std::min({(offset - kRampStart) / (kFullStart - kRampStart), (offset - kRampEnd) / (kFullEnd - kRampEnd), 1.0f});
  return w * w * w * (6 * w * w - 15 * w + 10);
}

Matrix3 ycbcrMatrix(const Vec3& luma) {
  return {luma, (Vec3{0, 0, 1} - luma) / (2 * (1 - luma[2])), (Vec3{1, 0, 0} - luma) / (2 * (1 - luma[0]))};
}

struct HueLook {
  LookToneCurve toneCurve{4};
  Matrix3 lookMatrix = xyzToRgbFromPrimaries(kLookPrimaries) * rgbToXyzFromPrimaries(kWideGamutPrimaries);
  Matrix3 lookMatrixInverse = invertMatrix3(lookMatrix);
  Matrix3 hueSpaceMatrix = ycbcrMatrix(luminanceWeights(ColorSpace::ZavWideGamutRgb));
  Matrix3 hueSpaceMatrixInverse = invertMatrix3(hueSpaceMatrix);
};

}  // namespace

Vec3 lookHue(const Vec3& rgb) {
  static const HueLook look;
  const Vec3 original = look.hueSpaceMatrix * rgb;
  const float weight = hueSectorWeight(original);
  if (weight == 0) return rgb;

  // A change of primaries made on tone-curved values and undone on linear ones turns the hue of bright colours.
  const Vec3 toned = look.lookMatrix * rgb.map([](float x) { return look.toneCurve.forward(x); });
  const Vec3 turned = look.lookMatrixInverse * toned.map([](float y) { return look.toneCurve.inverse(y); });
  Vec3 ycbcr = look.hueSpaceMatrix * turned;
  ycbcr[0] = original[0];
  return {mix(rgb[0], dot(look.hueSpaceMatrixInverse[0], ycbcr), weight), rgb[1], rgb[2]};
}

Vec3 lookGamutHue(const Vec3& rgb) {
  return lookHue(warpThroughPolygon(replaceHsvValue(rgb.map(qlog10Encode), 0.12f)).map(qlog10Decode));
}

}  // namespace k7z
