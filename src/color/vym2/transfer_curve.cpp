/*
 * Chooses the shoulder, encoding and code range for an output and, for tabled evaluation, fetches
 * shared tables of the first two. The constructor settles these choices, so the per-pixel calls
 * only evaluate them. Tables come from two process-wide caches, keyed by the function's address
 * and by the shoulder's parameters.
 */
#include "color/vym2/transfer_curve.h"

#include "color/math/transfer_functions.h"
#include "color/tables/table_cache.h"

namespace k7z {
namespace {

constexpr float kLegalBlack = 0.062561095f;  // 64 / 1023
constexpr float kLegalSpan = 0.856305f;      // (940 - 64) / 1023

ProcessingTableCache<float (*)(float), HalfFloatTable> functionTables(8, LockRank::kCurveTables);
ProcessingTableCache<RollOffCurve, HalfFloatTable> shoulderTables(4, LockRank::kCurveTables);

std::optional<RollOffCurve> shoulderFor(const OutputTransformSettings& settings) {
  const GammaTraits& gamma = settings.gammaTraits();
  // A curve with a peak of its own ignores peakNits from the settings.
  const float peakNits = gamma.fixedPeakNits > 0 ? gamma.fixedPeakNits : settings.peakNits;
  switch (gamma.shoulder) {
    case GammaTraits::Shoulder::StandardRange: return highlightRollOff(settings.rollOff);
    // kMidGreyNits / kMidGrey is the luminance of linear light 1, so the division turns nits into
    // linear light.
    case GammaTraits::Shoulder::PqPeak: return pqPeakRollOff(settings.rollOff, peakNits / (kMidGreyNits / kMidGrey));
    case GammaTraits::Shoulder::HlgPeak: return hlgPeakRollOff(settings.rollOff);
    case GammaTraits::Shoulder::None: break;
  }
  return std::nullopt;
}

OutputRange rangeFor(const OutputTransformSettings& settings) {
  if (settings.range != OutputRange::OfCurve) return settings.range;
  return settings.gammaTraits().alwaysFullRange ? OutputRange::Full : OutputRange::Legal;
}

std::shared_ptr<const HalfFloatTable> buildShoulderTable(const RollOffCurve& curve) {
  return std::make_shared<HalfFloatTable>([&](float x) { return curve.forward(x); });
}

}  // namespace

TransferCurve::TransferCurve(const OutputTransformSettings& settings, Evaluation evaluation)
    : shoulder_(shoulderFor(settings)), encode_(settings.gammaTraits().encode), range_(rangeFor(settings)) {
  // Leaving both table pointers empty is what makes rollOff and encode evaluate the functions
  // themselves.
  if (evaluation == Evaluation::Direct) return;
  // The key is the curve and not the settings, so outputs that end up with equal shoulders share a
  // table.
  if (shoulder_) shoulderTable_ = shoulderTables.acquire(*shoulder_, buildShoulderTable);
  if (settings.gammaTraits().tabled) encodeTable_ = sharedHalfFloatTable(encode_);
}

float TransferCurve::mapOutputRange(float y) const {
  if (range_ == OutputRange::Full) return y;
  // 0 becomes 64 / 1023 and 1 becomes 940 / 1023. Legal lets values outside 0..1 through, so 1.05
  // lands near code 984, while LegalClamped stops at 940.
  return (range_ == OutputRange::LegalClamped ? std::clamp(y, 0.0f, 1.0f) : y) * kLegalSpan + kLegalBlack;
}

std::shared_ptr<const HalfFloatTable> sharedHalfFloatTable(float (*function)(float)) {
  return functionTables.acquire(function, [](auto key) { return std::make_shared<HalfFloatTable>(key); });
}

}  // namespace k7z
