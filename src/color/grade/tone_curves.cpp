#include "color/grade/tone_curves.h"

#include <cmath>

#include "color/math/transfer_functions.h"
#include "color/math/user_curve.h"
#include "color/tables/table_cache.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// The curve is b t in its toe and a t^p - (a - 1) above, for the power p = key / 100.
struct GammaSegment {
  int32_t key;
  float a, b;
};

constexpr int32_t kFirstKey = 10, kLastKey = 145;
constexpr float kToeEnd = 0.018053969f;

constexpr GammaSegment kKnownSegments[] = {
    {10, 2.517149f, 9.288668f},
    {25, 1.379671f, 6.981634f},
    {45, 1.099292f, 4.5f},
    {70, 1.018415f, 2.375825f},
    {100, 1, 1},
    {130, 0.998377f, 0.389333f},
    {145, 0.998666f, 0.237903f},
};

// As fractions of reference white.
constexpr std::array kBlackGammaRangeWidths{0.033f, 0.0659f, 0.1428f, 0.2539f};

ProcessingTableCache<ToneShape, ChannelTable> toneTables(6, LockRank::kLookParts);

// The other rows are fitted: their pieces meet with equal slope, at a point that moves as it does in the known ones.
GammaSegment gammaSegment(int32_t key) {
  const auto* known = std::ranges::find(kKnownSegments, key, &GammaSegment::key);
  if (known != std::end(kKnownSegments)) return *known;
  const double p = key / 100.0;
  const double t = std::lerp(0.01815, 0.01807, static_cast<double>(key - kFirstKey) / (kLastKey - kFirstKey));
  const double a = 1 / (1 - (1 - p) * std::pow(t, p));
  return {key, static_cast<float>(a), static_cast<float>(a * p * std::pow(t, p - 1))};
}

float positionOf(size_t i, size_t count) { return static_cast<float>(i) / static_cast<float>(count - 1); }

// Over its last 30% the curve fades into a straight line, so that the black range ends without a step.
void fillBlackGammaCurve(std::span<float> values, float power) {
  fillGammaCurve(values, power);
  const auto count = static_cast<double>(values.size());
  for (auto i = static_cast<size_t>(0.7 * count); i < values.size(); ++i) {
    const double t = static_cast<double>(i) / (count - 1), fade = (t - 0.7) / 0.3, share = std::min(fade * fade, 1.0);
    values[i] = static_cast<float>(std::clamp(t * share + (1 - share) * values[i], 0.0, 1.0));
  }
}

// ITU-R BT.709 with the constants of its 12-bit form.
float referenceCurve(float t) { return t <= 0.0181f ? 4.5f * t : 1.0993f * std::pow(t, 0.45f) - 0.0993f; }

// Light of 0..1, where 1 is the output's peak, to its signal. For ST 2084 the peak is 1000 nits, a tenth of its range.
float encodeTone(float light, OutputCurveType type) {
  constexpr float kPqRangeOverPeak = 10000.0f / 1000;
  const float limited = std::clamp(light, 0.0f, 1.0f);
  switch (type) {
    case OUTPUT_CURVE_PQ: return pqInverseEotf(light / kPqRangeOverPeak);
    case OUTPUT_CURVE_HLG: return hlgOetf(std::clamp(std::pow(limited, 0.8333333f), 0.0f, 1.0f));
    default: return std::pow(limited, 0.41666666f);
  }
}

ToneShape shapeOfChannel(const GradeSettings& settings, int32_t PaintLevels::*channel) {
  const auto levelOf = [&](const PaintLevels& levels, int64_t offset) {
    return static_cast<float>(offset + levels.master + levels.*channel) / 10000;
  };
  ToneShape shape{.blackRange = settings.blackGamma().value.range, .type = settings.outputCurveType()};
  if (const auto& gamma = settings.gamma(); gamma.enabled)
    shape.gamma = levelOf(gamma.value.levels, int64_t{100} * gamma.value.step);
  if (const auto& black = settings.blackGamma(); black.enabled) shape.blackGamma = levelOf(black.value.levels, 0);
  return shape;
}

}  // namespace

void fillGammaCurve(std::span<float> values, float power) {
  power = std::clamp(power, 0.1f, 1.45f);
  const float key = power * 100;  // In single precision a power in hundredths lands on its row.
  const GammaSegment below = gammaSegment(truncateInto(key, kFirstKey, kLastKey));
  const GammaSegment above = gammaSegment(std::min(below.key + 1, kLastKey));
  const float share = key - static_cast<float>(below.key);
  const float a = below.a + (above.a - below.a) * share, b = below.b + (above.b - below.b) * share;
  for (size_t i = 0; i < values.size(); ++i) {
    const float t = positionOf(i, values.size());
    values[i] = std::clamp(t < kToeEnd ? b * t : a * std::pow(t, power) - (a - 1), 0.0f, 1.0f);
  }
}

std::vector<float> buildToneRamp(const ToneShape& shape) {
  std::vector<float> ramp(kToneCurveSize);
  fillGammaCurve(ramp, shape.gamma);

  const float blackWidth =
      kBlackGammaRangeWidths.at(static_cast<size_t>(shape.blackRange)) * referenceWhite(shape.type);
  std::vector<float> black(truncateTo<size_t>(blackWidth * kToneCurveSize + 0.5f));
  fillBlackGammaCurve(black, std::clamp(shape.blackGamma, 0.55f, 1.45f));
  for (size_t i = 1; i < black.size(); ++i) ramp[i] *= black[i] / positionOf(i, black.size());

  for (size_t i = 1; i < ramp.size(); ++i) {
    const float light = positionOf(i, ramp.size());
    ramp[i] = light * ramp[i] / referenceCurve(light);
  }
  return ramp;
}

std::vector<float> buildToneCurve(const ToneShape& shape) {
  // It acts on light relative to reference white.
  const UserCurve look({{{0, 0}, {0.1f, 0.02f}, {0.33f, 0.33f}, {0.7f, 0.7f}, {1, 1}}});
  const float headroom = headroomFactor(shape.type);
  std::vector<float> curve = buildToneRamp(shape);
  for (float& value : curve) value = encodeTone(look.apply(headroom * value) / headroom, shape.type);
  return curve;
}

std::shared_ptr<const ChannelTable> expandToneCurve(std::span<const float> curve) {
  constexpr size_t kCodesPerEntry = kCodeCount / kToneCurveSize;
  auto table = std::make_shared<ChannelTable>();
  auto out = std::fill_n(table->begin(), kCodesPerEntry / 2, curve.front() * 65535);
  for (size_t i = 1; i < kToneCurveSize; ++i) {
    float value = curve[i - 1] * 65535;
    const float rise = curve[i] * 65535 - value, step = std::abs(rise) <= 0.0001f ? 0 : rise / kCodesPerEntry;
    for (size_t k = 0; k < kCodesPerEntry; ++k, value += step) *out++ = value;
  }
  std::fill(out, table->end(), curve.back() * 65535);
  return table;
}

OutputTables buildToneCurves(const GradeSettings& settings) {
  const auto tableOf = [&](int32_t PaintLevels::*channel) {
    return toneTables.acquire(shapeOfChannel(settings, channel),
                              [](const ToneShape& shape) { return expandToneCurve(buildToneCurve(shape)); });
  };
  return {tableOf(&PaintLevels::red), tableOf(&PaintLevels::green), tableOf(&PaintLevels::blue)};
}

}  // namespace k7z
