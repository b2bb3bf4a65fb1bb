// The converters of GradeSettings, from the camera's integers to real numbers.
#include "color/grade/grade_settings.h"
#include "color/math/chromaticity.h"
#include "color/math/transfer_functions.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// The recorded value that stands for 1.0, so 2500 reads as 0.25.
constexpr float kUnity = 10000;

struct OutputCurve {
  float referenceWhite;
  float headroom;
  // In each entry below this is referenceWhite times 1.1753197, so the two have to change
  // together.
  float gain;  // At 0 dB.
  float (*decode)(float);
};

const OutputCurve& outputCurve(OutputCurveType type) {
  static constexpr OutputCurve kPq{0.1f, 10, 0.11753197f, pqEotf};
  static constexpr OutputCurve kHlg{0.2380952537f, kHlgPeak, 0.27983803f, hlgInverseOetf};
  static constexpr OutputCurve kGamma24{1, 1, 1.1753197f, rec709Decode};
  // A type that is neither PQ nor HLG gets the last entry.
  return type == OUTPUT_CURVE_PQ ? kPq : type == OUTPUT_CURVE_HLG ? kHlg : kGamma24;
}

float limited(int32_t value, int32_t low, int32_t high) { return static_cast<float>(std::clamp(value, low, high)); }

// A recorded value as a fraction of unity, limited to low..high.
float fraction(int32_t value, float low, float high) {
  return std::clamp(static_cast<float>(value) / kUnity, low, high);
}

// A control that runs from -10000 to 10000, counted from its lower end.
float travel(int32_t value) { return limited(value, -10000, 10000) + kUnity; }

// `convert` of master plus channel, for red, green and blue.
template <typename Convert>
Vec3 perChannel(const PaintLevels& levels, Convert convert) {
  // Added in 64 bits because master and channel may both be near the ends of int32_t. The limit of
  // a million lies far outside the ranges that the converters apply themselves, so it changes no
  // result, but it keeps their integer arithmetic from overflowing.
  const auto sum = [&](int32_t channel) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{levels.master} + channel, -1000000, 1000000));
  };
  return {convert(sum(levels.red)), convert(sum(levels.green)), convert(sum(levels.blue))};
}

constexpr std::array<float, 9> symmetricKernel(float corner, float edge, float centre) {
  return {corner, edge, corner, edge, centre, edge, corner, edge, corner};
}

DetailParameters simpleDetail(const Switched<DetailSection>& detail) {
  if (!detail.enabled) return {.limitUp = 0.5f, .limitDown = 0.5f};
  // Runs from -1 to 1, and 0 leaves the picture alone. Below zero the kernel moves towards a plain
  // 3 x 3 average, reached at -1 where all nine weights are 1/9; above zero it sharpens, with -1
  // at the edges and 5 in the centre at full boost. The weights sum to 1 either way, so flat areas
  // keep their level.
  const float boost = travel(detail.value.level) / kUnity - 1;
  const float blur = -boost / 9;
  // Falls from 0.5 at the control's lower end to 0 at its upper end.
  const float limit = 0.5f - travel(detail.value.limit) * 0.000025f;
  return {
      .kernel = boost < 0 ? symmetricKernel(blur, blur, boost + 1 + blur) : symmetricKernel(0, -boost, 4 * boost + 1),
      .limitUp = limit,
      .limitDown = limit,
      .coring = travel(detail.value.crisp) * 0.00001f,
      .enabled = true};
}

DetailParameters extendedDetail(const Switched<DetailSection>& detail, bool depthEnabled) {
  if (!detail.enabled) return {.limitUp = 1, .limitDown = 1, .extendedForm = true};
  const DetailSection& section = detail.value;
  const auto limitWith = [&](int32_t side) {
    // The shared limit gives 1 down to 0, and the side's own control shifts that by 0.3 to -0.3.
    // With both controls at 0 the result is 0.5; the clamp matters near the ends, where the sum
    // can reach 1.3 or -0.3.
    return std::clamp((1 - travel(section.limit) * 0.00005f) + (0.3f - travel(side) * 0.00003f), 0.0f, 1.0f);
  };
  // Unlike the simple form, the kernel is a fixed smoothing one whose weights sum to 1 within
  // rounding, and the strength travels separately in `level`.
  return {.kernel = symmetricKernel(0.0751136f, 0.1238414f, 0.2041799f),
          .level = travel(section.level) * 0.00005f,
          .limitUp = limitWith(section.white),
          .limitDown = limitWith(section.black),
          .coring = travel(section.crisp) * 0.00005f,
          .depth = depthEnabled ? std::pow(travel(section.depth) * 0.00005f, 2.2222223f) : 0,
          .enabled = true,
          .extendedForm = true};
}

}  // namespace

float referenceWhite(OutputCurveType type) { return outputCurve(type).referenceWhite; }
float headroomFactor(OutputCurveType type) { return outputCurve(type).headroom; }

Vec3 GradeSettings::whiteGainFactors(float scale) const {
  const auto decibels = [](int32_t value) { return limited(value, -48000, 48000) / 1000; };
  // Values are thousandths of a decibel. Master and step are limited separately before they are
  // added, so neither can use up the other's range.
  const float common = decibels(whiteGain_.master) + limited(whiteGainStep_, -6000, 60000) / 1000;
  const auto gain = [&](int32_t channel) {
    // Decibels of amplitude, hence the 20: a channel at 6000 with the rest at 0 is 6 dB, a factor
    // of about 1.995.
    const float factor =
        outputCurve(outputCurveType_).gain * scale * std::pow(10.0f, (decibels(channel) + common) / 20);
    return std::clamp(factor, 0.0f, 65536.0f);
  };
  return {gain(whiteGain_.red), gain(whiteGain_.green), gain(whiteGain_.blue)};
}

Vec3 GradeSettings::blackOffsets() const {
  // The limit applies to the sum: master 6000 and red 8000 make 14000, which counts as 1 and gives
  // 0.033.
  return perChannel(black_, [](int32_t level) { return fraction(level, -1, 1) * 0.033f; });
}

FlareParameters GradeSettings::flareParameters() const {
  if (!flare_.enabled) return {};
  const OutputCurve& curve = outputCurve(outputCurveType_);
  // Flare follows the picture's mean level, if the camera recorded one.
  const float luma = static_cast<float>(truncateTo<int32_t>(dot(whiteBalanceGains_, kRec709LumaWeights)));
  return {perChannel(flare_.value, [&](int32_t level) {
    // Without a mean level the offset depends on the control alone, in steps of eight: level 800
    // gives -100 / 32767 of reference white. The sign is reversed, so raising the control lowers
    // the picture.
    if (luma == 0) return limited(-((level + 4) / 8), -1200, 1200) / 32767 * curve.referenceWhite;
    // Truncated to whole codes before scaling: luma 4000 at level 5000 gives -1000.
    const float codes = std::trunc(luma * 0.5f * limited(level, -10000, 10000) / -kUnity);
    return std::clamp(std::clamp(codes / 32767, -1.0f, 1.0f) * curve.gain, -1.0f, 1.0f);
  })};
}

KneeParameters GradeSettings::kneeParameters() const {
  if (!knee_.enabled) return {Vec3::all(1), Vec3::all(1), false};
  // Chosen so that the knee point runs from 0.95 down to a quarter of reference white. For PQ the
  // span is 0.925 and the lowest point 0.025. Slopes run from 0.95 down to 0.13 for every curve.
  const float pointSpan = 0.95f - 0.25f * referenceWhite(outputCurveType_);
  return {perChannel(knee_.value.points, [&](int32_t point) { return 0.95f - travel(point) / 20000 * pointSpan; }),
          perChannel(knee_.value.slopes, [](int32_t slope) { return 0.95f - travel(slope) / 20000 * 0.82f; }), true};
}

Switched<Vec3> GradeSettings::whiteClipLevels() const {
  if (!whiteClip_.enabled) return {Vec3::all(1), false};
  // The control lowers the clip as far as 90% of the output's code range.
  const float span = 1 - outputCurve(outputCurveType_).decode(0.9f);
  // Level 0 leaves the clip at 1 and 10000 brings it down to decode(0.9); a negative sum counts as
  // 0.
  return {perChannel(whiteClip_.value, [&](int32_t level) { return 1 - span * limited(level, 0, 10000) / kUnity; }),
          true};
}

ZoneSaturation GradeSettings::lowKeySaturationParameters() const {
  constexpr float kLowKeyRangeLevels[] = {0.04f, 0.06f, 0.1f, 0.15f};
  const float white = referenceWhite(outputCurveType_);
  if (!lowKeySaturation_.enabled) return {1, white * 0.1f, false};
  // lowKeyRange_ indexes the table directly and so must be 0 to 3. For PQ, range 2 gives 0.1 * 0.1
  // = 0.01.
  return {fraction(lowKeySaturation_.value, 0, 2), white * kLowKeyRangeLevels[lowKeyRange_], true};
}

ZoneSaturation GradeSettings::kneeSaturationParameters() const {
  return {kneeSaturation_.enabled ? fraction(kneeSaturation_.value, 0, 2) : 1, 0.693f, kneeSaturation_.enabled};
}

float GradeSettings::saturationFactor() const { return saturation_.enabled ? fraction(saturation_.value, 0, 4) : 1; }

std::array<HueAxis, kHueAxisCount> GradeSettings::hueAxes() const {
  constexpr size_t kSectorOfFirstAxis = 11;
  std::array<HueAxis, kHueAxisCount> axes;
  for (size_t i = 0; i < kHueAxisCount; ++i) {
    // Sectors are equal shares of 0..1, numbered 11 ahead of the axes and wrapped by the modulo.
    // The upper end of the last sector is 1, not 0, so `low` stays below `high`.
    const float sector = static_cast<float>((i + kSectorOfFirstAxis) % kHueAxisCount);
    axes[i] = {.phase = fraction(multiMatrix_.value[i].phase, -1, 1),
               .saturation = fraction(multiMatrix_.value[i].saturation, -1, 1),
               .low = sector / kHueAxisCount,
               .high = (sector + 1) / kHueAxisCount,
               .enabled = multiMatrix_.enabled};
  }
  return axes;
}

// A recorded 10000 becomes 0.2. The terms are converted even when the matrix is off, so callers
// have to test `enabled`, as buildChannelCurves() does.
Switched<std::array<float, 6>> GradeSettings::userMatrixTerms() const {
  Switched<std::array<float, 6>> terms{.enabled = userMatrix_.enabled};
  std::ranges::transform(userMatrix_.value, terms.value.begin(),
                         [](int32_t term) { return fraction(term, -1, 1) * 0.2f; });
  return terms;
}

DetailParameters GradeSettings::detailParameters() const {
  // The depth switch has an effect in the extended form only.
  return detailExtended_ ? extendedDetail(detail_, detailDepthEnabled_) : simpleDetail(detail_);
}

}  // namespace k7z
