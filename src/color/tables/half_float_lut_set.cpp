/*
 * Builds and caches the tables that merge two exposures by half-float code. The sum of both
 * compressed exposures is tabulated over all lights and inverted numerically, which gives the
 * table from sum back to light. Linear looks need no more than that; others also get the blend
 * towards a logarithm, the output curves and the step to 16 bits. The cache is keyed by the
 * settings as the caller gave them, since normalising happens on the builder's own copy.
 */
#include "color/tables/half_float_lut_set.h"

#include <cmath>

#include "color/legacy/gamma_curves.h"
#include "color/legacy/legacy_lut_set.h"
#include "color/math/half_float.h"
#include "color/tables/table_cache.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

ProcessingTableCache<ProcessingSettings, HalfFloatLutSet, SameTables> halfFloatLutSets(50, LockRank::kLookTables);

// 1.5820723 is 1 / (1 - 1 / 2.718), so a light of 1 gives 0.5 and two equal exposures of 1 add up
// to 1.
float compress(float x) { return 0.5f * 1.5820723f * (1 - 1 / std::pow(2.718f, x)); }

// For each positive code, the largest light at which a rising function has that code. The codes that the function
// skips are filled in along a straight line, and those that it never reaches stand for themselves.
template <typename Function>
std::vector<float> invertHalfTable(const Function& functionOfCode) {
  std::vector<float> inverse = tabulateHalfCodes([](float x) { return x; });
  std::vector<uint16_t> reached;
  for (uint16_t code = 0; code <= kLargestHalfCode; ++code) {
    const uint16_t result = floatToHalf(functionOfCode(code));
    // Codes are visited in rising order, so when several give the same result the last write,
    // which has the largest light, remains.
    inverse[result] = halfToFloat(code);
    // Comparing with the last entry is enough to keep `reached` free of duplicates and sorted, but
    // only because the function never falls.
    if (reached.empty() || reached.back() != result) reached.push_back(result);
  }
  for (size_t i = 1; i < reached.size(); ++i) {
    const int from = reached[i - 1], to = reached[i];
    for (int code = from + 1; code < to; ++code) {
      // If codes 10 and 14 were reached, code 11 gets a quarter of the light of 14 and three
      // quarters of that of 10.
      const float share = static_cast<float>(code - from) / static_cast<float>(to - from);
      inverse[code] = inverse[to] * share + inverse[from] * (1 - share);
    }
  }
  return inverse;
}

void buildMergeTables(HalfFloatLutSet& set, float gain, float stops) {
  set.compressCurve = tabulateHalfCodes(compress);
  const float darkening = std::exp2(stops);
  const std::vector<float> light = invertHalfTable([&](uint16_t code) {
    // The second exposure is darker by 2^stops, so 2 stops divide the light by 4. Both terms are
    // read from `compressCurve`, which must therefore be filled first.
    return set.compressCurve[code] + set.compressCurve[floatToHalf(halfToFloat(code) / darkening)];
  });
  set.mergedToLinear.resize(kHalfCodeCount);
  // `gain` is an ISO times the exposure factor, so dividing by the input ISO leaves the change
  // still to be made: ISO 1600 without exposure doubles the light. Codes with the sign bit set map
  // to themselves.
  for (size_t code = 0; code < kHalfCodeCount; ++code)
    set.mergedToLinear[code] = code < kHalfSignBit ? floatToHalf(gain / HalfFloatLutSet::kInputIso * light[code])
                                                   : static_cast<uint16_t>(code);
}

std::vector<uint16_t> buildLogBlendTable(float bias) {
  // Written as a negation so that a NaN bias also gives no table.
  if (!(bias < 1)) return {};
  // A bias of 1 would give a share of 0, a bias of 0 gives 0.5, and -1 gives 1, where it is held
  // for anything lower.
  const float share = std::min(0.5f - 0.5f * bias, 1.0f);
  return tabulateHalfCodes(
      [=](float x) { return floatToHalf((1 - share) * x + share * 0.5f * 0.43429446f * std::log(x + 1)); });
}

std::vector<uint16_t> buildHalfTo16Table() {
  return tabulateHalfCodes([](float x) { return truncateTo<uint16_t>(65535 * x); });
}

std::shared_ptr<const HalfFloatLutSet> buildHalfFloatLutSet(ProcessingSettings settings) {
  const EffectiveCodes codes = settings.normalize();
  auto set = std::make_shared<HalfFloatLutSet>();
  buildMergeTables(*set, std::exp2(settings.vesk + settings.exposure) * static_cast<float>(settings.iso),
                   settings.exposureStops);
  if (codes.gammaCurve == kGammaScene || codes.gammaCurve == kGammaFlatLinear) return set;

  std::optional<HalfFloatOutputCurves> curves = buildHalfFloatOutputCurves(toCurveBuildParams(settings, codes));
  if (!curves) return nullptr;
  set->logBlend = buildLogBlendTable(settings.blendBias);
  set->outputCurves = std::move(*curves);
  set->halfTo16 = buildHalfTo16Table();
  return set;
}

}  // namespace

std::shared_ptr<const HalfFloatLutSet> acquireHalfFloatLutSet(const ProcessingSettings& settings) {
  return halfFloatLutSets.acquire(settings, buildHalfFloatLutSet);
}

}  // namespace k7z
