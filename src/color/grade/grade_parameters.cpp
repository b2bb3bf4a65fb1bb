/*
 * Converts the real-valued controls of a GradeSettings into integer codes.
 * buildGradeParameterBlock starts from the neutral block and, if a grade is present, lets three
 * helpers overwrite separate groups of fields: channels, saturation and detail. No helper reads
 * what another wrote, so their order is free. The number format differs from field to field, and a
 * change of width here must match whatever reads the block.
 */
#include "color/grade/grade_parameters.h"

#include "image/grade_parameter_block.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// Each scale is the largest code of its width, as in the camera, although the kernel's unity is one more.
template <int kBits>
int32_t fixed(float value) {
  return roundTo<int32_t>(value * ((1 << kBits) - 1));
}

// Takes values from 0 up: a negative code would wrap to a huge one in the unsigned cast.
uint32_t level(float value) { return static_cast<uint32_t>(fixed<16>(value)); }

// -1..1 over the whole range of 16 bits.
int16_t signedFraction(float value) { return truncateTo<int16_t>(value * (value < 0 ? 32768.0f : 32767.0f)); }

void setChannelControls(GradeParameterBlock& block, const GradeSettings& settings, float scale) {
  const Vec3 gains = settings.whiteGainFactors(scale), black = settings.blackOffsets();
  const FlareParameters flare = settings.flareParameters();
  const KneeParameters knee = settings.kneeParameters();
  const Switched<Vec3> whiteClip = settings.whiteClipLevels();
  block.whiteClipEnabled = whiteClip.enabled;
  for (size_t c = 0; c < 3; ++c) {
    block.gain[c] = fixed<12>(gains[c]);
    block.inputBias[c] = signedFraction(FlareParameters::kPreOffset);
    block.flareBias[c] = signedFraction(flare.offsets[c]);
    block.kneeEnabled[c] = knee.enabled;
    block.kneePoint[c] = static_cast<uint16_t>(fixed<16>(knee.points[c]));
    // Fifteen bits leave room for slopes up to about 2 in the unsigned field: a slope of 1 gives
    // 32767.
    block.kneeSlope[c] = static_cast<uint16_t>(fixed<15>(knee.slopes[c]));
    block.whiteClipLevel[c] = level(whiteClip.value[c]);
    // The unit is half that of flareBias: 0.25 gives 16384 here but 8191 there. The signed field
    // therefore holds only offsets of less than about 0.5 either way.
    block.blackBias[c] = static_cast<int16_t>(fixed<16>(black[c]));
  }
}

void setSaturationControls(GradeParameterBlock& block, const GradeSettings& settings) {
  const ZoneSaturation lowKey = settings.lowKeySaturationParameters(), knee = settings.kneeSaturationParameters();
  block.lowKeyEnabled = lowKey.enabled;
  block.lowKeyGain = fixed<10>(lowKey.saturation);
  block.lowKeyThreshold = fixed<16>(lowKey.threshold);
  block.kneeSatEnabled = knee.enabled;
  block.kneeSatGain = fixed<10>(knee.saturation);
  block.kneeSatThreshold = fixed<16>(knee.threshold);
  block.saturationGain = fixed<10>(settings.saturationFactor());
  // The order is kept, so entry i of the block belongs to hue axis i.
  std::ranges::transform(settings.hueAxes(), block.hueRanges, [](const HueAxis& axis) {
    return HueRange{axis.enabled, level(axis.low), level(axis.high), signedFraction(axis.phase),
                    fixed<10>(axis.saturation)};
  });
}

void setDetail(GradeParameterBlock& block, const DetailParameters& detail) {
  const bool extended = detail.extendedForm;
  block.filterMode = !detail.enabled ? DETAIL_FILTER_OFF : extended ? DETAIL_FILTER_EXTENDED : DETAIL_FILTER_SIMPLE;
  for (size_t k = 0; k < detail.kernel.size(); ++k) block.filterWeights[k] = fixed<12>(detail.kernel[k]);
  block.filterSatRange = block.filterHueRangeA = {0, 65535};
  block.filterHueRangeB = {0, 0};
  block.filterLightRange = {extended ? level(detail.depth) : 0, 65535};
  // The unit of the limits and the coring depends on the form: 0.5 becomes 512 in the extended one
  // and 32768 in the simple one.
  const auto amount = extended ? fixed<10> : fixed<16>;
  block.detailLimitUp = amount(detail.limitUp);
  block.detailLimitDown = amount(detail.limitDown);
  block.detailCoring = amount(detail.coring);
  block.detailLevel = static_cast<int16_t>(extended ? fixed<12>(detail.level) : 0);
}

}  // namespace

GradeParameterBlock buildGradeParameterBlock(const GradeSettings& settings, bool gradePresent, float scale) {
  GradeParameterBlock block = neutralGradeParameters();
  if (!gradePresent) return block;
  setChannelControls(block, settings, scale);
  setSaturationControls(block, settings);
  setDetail(block, settings.detailParameters());
  return block;
}

}  // namespace k7z
