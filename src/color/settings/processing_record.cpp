/*
 * Fills a ClipProcessingRecord with defaults and forces the numbers of a given one into range.
 * Both jobs read the same tables, in which a float field has its limits and its standard value,
 * and both reach them through forEachFloat. A row added to a table therefore takes effect in both.
 * Curves and integers are outside the tables, so each function handles them itself.
 */
#include "color/settings/processing_record.h"

#include <cmath>

#include "color/math/color_temperature.h"
#include "color/settings/iso.h"

namespace k7z {
namespace {

template <typename Owner>
struct FloatField {
  // A pointer to member, so one walk over a table serves any object of the owner's type.
  // `standard` is both the default and the replacement for NaN, and `low` must not exceed `high`,
  // as std::clamp requires.
  float Owner::*member;
  float low, high, standard;
};

constexpr FloatField<ClipProcessingRecord> kRecordFields[] = {
    {&ClipProcessingRecord::kelvin, kMinKelvin, kMaxKelvin, 5600},
    {&ClipProcessingRecord::tint, -kMaxTint, kMaxTint, 0},
    {&ClipProcessingRecord::exposure, -7, 7, 0},
    {&ClipProcessingRecord::redGain, 0, 10, 1},
    {&ClipProcessingRecord::greenGain, 0, 10, 1},
    {&ClipProcessingRecord::blueGain, 0, 10, 1},
    {&ClipProcessingRecord::saturation, 0, 4, 1},
    {&ClipProcessingRecord::contrast, -1, 1, 0},
    {&ClipProcessingRecord::brightness, -10, 10, 0},
    {&ClipProcessingRecord::hqv, 0, 1, 0},
    {&ClipProcessingRecord::toneGamma, 0, 2.2f, 0.6f},
    {&ClipProcessingRecord::shadow, -2, 2, 0},
    {&ClipProcessingRecord::vesk, -8, 8, 0},
    {&ClipProcessingRecord::exposureAdjust, -8, 8, 0},
    {&ClipProcessingRecord::cdlSaturation, 0, 4, 1},
};

constexpr FloatField<LiftGammaGain> kLiftGammaGainFields[] = {
    {&LiftGammaGain::lift, -1, 1, 0},
    {&LiftGammaGain::gamma, 0, 4, 1},
    {&LiftGammaGain::gain, 0, 2, 1},
};

constexpr FloatField<SlopeOffsetPower> kCdlFields[] = {
    {&SlopeOffsetPower::slope, 0, 2, 1},
    {&SlopeOffsetPower::offset, -1, 1, 0},
    {&SlopeOffsetPower::power, 0, 4, 1},
};

constexpr CurvePoints ClipProcessingRecord::*kCurves[] = {
    &ClipProcessingRecord::lumaCurve, &ClipProcessingRecord::redCurve, &ClipProcessingRecord::greenCurve,
    &ClipProcessingRecord::blueCurve};

// Calls visit(value, field) for every float of the record outside the curves.
template <typename Visit>
void forEachFloat(ClipProcessingRecord& record, Visit visit) {
  const auto visitAll = [&](auto& owner, const auto& fields) {
    for (const auto& field : fields) visit(owner.*field.member, field);
  };
  visitAll(record, kRecordFields);
  // The three rows of a channel table are applied to each element of the array in turn, so all
  // channels share the same limits.
  for (LiftGammaGain& channel : record.liftGammaGain) visitAll(channel, kLiftGammaGainFields);
  for (SlopeOffsetPower& channel : record.cdlSop) visitAll(channel, kCdlFields);
}

float clampOr(float value, float low, float high, float standard) {
  // NaN needs its own test: its comparisons are all false, so std::clamp would hand it back
  // unchanged. Infinities need none and end at a limit.
  return std::isnan(value) ? standard : std::clamp(value, low, high);
}

}  // namespace

ClipProcessingRecord defaultProcessingRecord() {
  ClipProcessingRecord record{};
  record.version = CLIP_PROCESSING_RECORD_VERSION;
  record.size = CLIP_PROCESSING_RECORD_SIZE;
  record.colorVersion = COLOR_VERSION_4;
  record.iso = 800;
  record.gammaCurve = GAMMA_BT1886;
  record.colorSpace = COLOR_SPACE_REC709;
  record.blackLevel = 95;
  record.whiteLevel = 685;
  record.detail = 2;
  record.gradeEnabled = 1;
  record.cdlEnabled = 1;
  record.outputToneMap = TONE_MAP_MEDIUM_CONTRAST;
  record.highlightRollOff = ROLL_OFF_SOFT;
  record.peakNits = 10000;
  forEachFloat(record, [](float& value, const auto& field) { value = field.standard; });
  for (const auto curve : kCurves) record.*curve = kIdentityCurve;
  return record;
}

void clampProcessingRecord(ClipProcessingRecord& record) {
  forEachFloat(record,
               [](float& value, const auto& field) { value = clampOr(value, field.low, field.high, field.standard); });
  for (const auto curve : kCurves) clampCurvePoints(record.*curve);
  // The two ranges meet without overlapping, so black stays below white whatever came in: black
  // 600 with white 400 becomes 511 and 512, and their difference is never zero.
  record.blackLevel = std::min<uint64_t>(record.blackLevel, 511);
  record.whiteLevel = std::clamp<uint64_t>(record.whiteLevel, 512, 1023);
  record.peakNits = std::clamp<uint32_t>(record.peakNits, 100, 10000);
  // An ISO of 0 comes out as 50, the lowest of the series, and one above 25600 as 25600.
  record.iso = nearestStandardIso(record.iso);
  if (record.colorVersion != COLOR_VERSION_4) record.maskLineAdjust = 0;
}

void clampCurvePoints(CurvePoints& curve) {
  for (size_t i = 0; i < std::size(curve.points); ++i) {
    const ControlPoint& standard = kIdentityCurve.points[i];
    ControlPoint& point = curve.points[i];
    // A NaN coordinate takes that of the identity point with the same index, while the other
    // coordinate is kept.
    point = {clampOr(point.x, 0, 1, standard.x), clampOr(point.y, 0, 1, standard.y)};
  }
  const auto notRising = [](const ControlPoint& a, const ControlPoint& b) { return a.x >= b.x; };
  // This check has to follow the limiting, which can itself make neighbours equal: x values of 1.2
  // and 1.5 both become 1, and the whole curve then falls back to the identity.
  if (std::ranges::adjacent_find(curve.points, notRising) != std::end(curve.points)) curve = kIdentityCurve;
}

void clampBias(ExposureBlendRecord& record) {
  // The negated comparison is also true for NaN, which `> 1` would let through. Other values keep
  // their sign, so -3 becomes -1.
  if (!(std::abs(record.bias) <= 1)) record.bias = std::isnan(record.bias) ? 0 : std::copysign(1.0f, record.bias);
}

}  // namespace k7z
