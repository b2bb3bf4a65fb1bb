/*
 * Bakes the output transform into lattices and one-dimensional tables. Qlog10 codes pass through
 * the tone map, the look, the change of gamut and the transfer curve, in that order;
 * scene-referred curves skip the first two. Each bake takes one of two routes: renderTabled reads
 * shared, precomputed tables, while finishDirectly evaluates the functions themselves for exports.
 * The gamut steps are templates over the set of curves, so both routes share their logic.
 */
#include "color/vym2/lut_builder.h"

#include "color/math/range_table.h"
#include "color/math/transfer_functions.h"
#include "color/math/user_curve.h"
#include "color/vym2/look.h"
#include "color/vym2/tone_map.h"
#include "color/vym2/transfer_curve.h"

namespace k7z {
namespace {

constexpr float kToneSaturation = 0.9f;
constexpr float kToeThreshold = 0.05f;
constexpr float kToeRange = 1;
constexpr size_t kRangeTableSize = 4096;
constexpr size_t kToeTableSize = 64;

// Has the same member names as TabledCurves, because toOutputGamut and toDisplayGamut accept
// either. A curve that those templates newly call has to be added to both.
struct DirectCurves {
  static float softClip(float x) { return softClipRollOff(x); }
  static float softClipInverse(float x) { return softClipRollOffInverse(x); }
  static float toe(float ratio) { return linearToe(ratio, kToeThreshold, kToeRange); }
};

class TabledCurves {
 public:
  // Built by the first caller and constant from then on, so all builders can read the one
  // instance.
  static const TabledCurves& instance() {
    static const TabledCurves curves;
    return curves;
  }

  float decode(float code) const { return decode_.lookup(code); }
  float softClip(float x) const { return softClip_.lookup(x); }
  float softClipInverse(float x) const { return softClipInverse_.lookupExtended(x); }
  // The table ends at a ratio of 0.05, yet the brightest channel has a ratio of 1, so ordinary
  // input needs the extended lookup.
  float toe(float ratio) const { return toe_.lookupExtended(ratio); }

 private:
  RangeTable decode_{kRangeTableSize, 0, 1, qlog10Decode};
  HalfFloatTable softClip_{softClipRollOff};
  RangeTable softClipInverse_{kRangeTableSize, 0, 1, softClipRollOffInverse};
  RangeTable toe_ = RangeTable(kToeTableSize, -kToeRange, kToeThreshold, DirectCurves::toe).withSlopes(0, 1);
};

// From Qlog10 to Qlog10.
float applyToneMap(const UserCurve& curve, float code) {
  // Read from the inside out: the code becomes linear light, then a rolled-off log level, which is
  // the scale the preset's curve works on. The last two calls undo those steps.
  return qlog10Encode(rollOffLogDecode(curve.apply(rollOffLogEncode(qlog10Decode(code)))));
}

// The same with every step held to half precision, folded into one table.
RangeTable toneMapTable(const UserCurve& curve) {
  return {kRangeTableSize, 0, 1, [&](float code) {
            const float level = curve.apply(rollOffLogEncode(truncateToHalf(qlog10Decode(code))));
            return qlog10Encode(truncateToHalf(rollOffLogDecode(truncateToHalf(level))));
          }};
}

template <typename Function>
void transformChannels(Lut3D& lattice, Function function) {
  lattice.transform([&](const Vec3& color) { return color.map(function); });
}

// The roll-off works on linear light and so has to precede the encoding. The output range is not
// applied here, unlike in buildOutputHalfTable.
void encodeOutput(Lut3D& lattice, const TransferCurve& transfer) {
  transformChannels(lattice, [&](float x) { return transfer.encode(transfer.rollOff(x)); });
}

// The lattice is indexed by Qlog10 codes but holds linear light, so whoever looks a colour up in
// it must not decode the result again.
Lut3D buildLookLattice() {
  const TabledCurves& curves = TabledCurves::instance();
  Lut3D lattice(kOutputLatticeEdge);
  transformChannels(lattice, [&](float code) { return curves.decode(code); });
  lattice.transform(lookGamutHue);
  return lattice;
}

}  // namespace

const Lut3D& lookLattice() {
  // The look depends on no setting, so one lattice serves every LutBuilder.
  static const Lut3D lattice = buildLookLattice();
  return lattice;
}

LutBuilder::LutBuilder(const OutputTransformSettings& settings)
    : settings_(settings),
      rollOffMatrix_(saturationMatrixAroundLuma(luminanceWeights(ColorSpace::ZavWideGamutRgb), kToneSaturation)),
      outputGamutMatrix_(colorSpaceConversionMatrix(ColorSpace::ZavWideGamutRgb, settings.colorSpace)) {}

// DisplayNoContrast curves such as Rec709 answer false here but still get the look.
bool LutBuilder::hasToneMap() const { return settings_.gammaTraits().rendering == GammaTraits::Rendering::Display; }

// Colours outside the output gamut have a negative channel. The toe bends those back in, relative to the brightest.
template <typename Curves>
Vec3 LutBuilder::toOutputGamut(const Vec3& linear, const Curves& curves) const {
  const Vec3 rgb = outputGamutMatrix_ * linear;
  const float brightest = rgb.max();
  // Black would divide by zero below. Writing the test as a negation also lets a NaN leave here.
  if (settings_.colorSpace == ColorSpace::ZavWideGamutRgb || !(brightest > 0)) return rgb;
  // With a brightest channel of 0.8, a channel of -0.08 enters the toe as -0.1, and the result is
  // scaled back by 0.8. Working on ratios makes the bend independent of exposure.
  return rgb.map([&](float x) { return brightest * curves.toe(x / brightest); });
}

template <typename Curves>
Vec3 LutBuilder::toDisplayGamut(const Vec3& linear, const Curves& curves) const {
  // Saturation drops to 0.9 first, then the soft clip compresses the channels. The change of gamut
  // and its toe act on those compressed values, and softClipInverse expands them again afterwards.
  const Vec3 squeezed = (rollOffMatrix_ * linear).map([&](float x) { return curves.softClip(x); });
  return toOutputGamut(squeezed, curves).map([&](float x) { return curves.softClipInverse(x); });
}

// Leaves linear light in the output's gamut.
void LutBuilder::renderTabled(Lut3D& lattice) const {
  const TabledCurves& curves = TabledCurves::instance();
  // Scene-referred curves get only the decoding and the change of gamut, without tone map, look or
  // soft clip.
  if (settings_.gammaTraits().isSceneReferredGamma()) {
    transformChannels(lattice, [&](float code) { return curves.decode(code); });
    lattice.transform([&](const Vec3& linear) { return toOutputGamut(linear, curves); });
    return;
  }
  if (hasToneMap()) {
    // The tone map stays in Qlog10 codes because the look lattice below is indexed by them. That
    // lattice also does the decoding, so this branch has no decode step.
    const RangeTable toneMap = toneMapTable(UserCurve(toneMapPreset(settings_.toneMap).curve));
    transformChannels(lattice, [&](float code) { return toneMap.lookup(code); });
  }
  lattice.transform([&look = lookLattice()](const Vec3& codes) { return look.lookup(codes); });
  lattice.transform([&](const Vec3& linear) { return toDisplayGamut(linear, curves); });
}

Lut3D LutBuilder::bakeOutputLattice(Lut3D source) const {
  renderTabled(source);
  encodeOutput(source, TransferCurve(settings_, Evaluation::Tabled));
  return source;
}

// Takes the same path as bakeOutputLattice but ends in Qlog10 codes in the output's gamut, leaving
// out the transfer curve.
Lut3D LutBuilder::bakeGradeLattice(Lut3D source) const {
  renderTabled(source);
  transformChannels(source, [table = sharedHalfFloatTable(qlog10Encode)](float x) { return table->lookup(x); });
  return source;
}

void LutBuilder::buildOutputHalfTable(HalfOutputTable& table) const {
  const TabledCurves& curves = TabledCurves::instance();
  const TransferCurve transfer(settings_, Evaluation::Tabled);
  for (size_t code = 0; code < kCodeCount; ++code) {
    // Dividing by 65535 puts code 65535 at exactly 1, the upper end of the decoding table.
    const float linear = curves.decode(static_cast<float>(code) / 65535);
    table[code] = floatToHalf(transfer.mapOutputRange(transfer.encode(transfer.rollOff(linear))));
  }
}

// Every stage after the tone map.
Lut3D LutBuilder::finishDirectly(Lut3D lattice) const {
  // Expects codes that already carry the tone map, if there is one, since nothing below applies
  // it.
  transformChannels(lattice, qlog10Decode);
  if (settings_.gammaTraits().isSceneReferredGamma())
    lattice.transform([&](const Vec3& linear) { return toOutputGamut(linear, DirectCurves()); });
  else
    lattice.transform([&](const Vec3& linear) { return toDisplayGamut(lookGamutHue(linear), DirectCurves()); });
  encodeOutput(lattice, TransferCurve(settings_, Evaluation::Direct));
  return lattice;
}

// The tone map treats each channel alike and on its own, so applying it to one axis and using that
// axis three times equals applying it to every lattice point.
Lut3D LutBuilder::bakeExportLattice(int edge) const {
  std::vector<float> axis(static_cast<size_t>(edge));
  buildContrastCurve1D(axis, 1);
  return finishDirectly(Lut3D(axis, axis, axis));
}

// Starts from codes without the tone map; buildContrastCurve1D supplies the curve that is left out
// here.
Lut3D LutBuilder::bakeExportLatticeNoContrast(int edge) const { return finishDirectly(Lut3D(edge)); }

void LutBuilder::buildContrastCurve1D(std::span<float> values, float scale) const {
  std::ranges::copy(unitRamp(values.size()), values.begin());
  // Without a tone map the ramp stays as it is, so five values would read 0, 0.25, 0.5, 0.75 and
  // 1, and bakeExportLattice starts from unchanged codes.
  if (!hasToneMap()) return;
  const UserCurve curve(toneMapPreset(settings_.toneMap).curve);
  for (float& value : values) value = scale * applyToneMap(curve, value);
}

}  // namespace k7z
