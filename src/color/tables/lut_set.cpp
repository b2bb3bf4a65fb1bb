#include "color/tables/lut_set.h"

#include "color/grade/channel_curves.h"
#include "color/legacy/legacy_lut_set.h"
#include "color/lut/lut_registry.h"
#include "color/settings/processing_settings.h"
#include "color/tables/table_cache.h"
#include "color/vym2/vym2_lut_set.h"

namespace k7z {
namespace {

ProcessingTableCache<ProcessingSettings, LutSet, SameTables> lutSets(50, LockRank::kLookTables);

std::optional<LutSet> buildForVersion(const ProcessingSettings& settings) {
  switch (settings.colorVersion) {
    case 1:
    case 2: return buildLegacyLutSet(settings);
    case 3: return buildColorV3LutSet(settings);
    case 4: return buildVym2LutSet(settings);
    case 5: return buildChannelCurves(settings);
    default: return std::nullopt;
  }
}

// Calibrations and levels come from the clip, and a damaged one can divide by zero.
bool isUsable(const LutSet& set) {
  return isFinite(set.matrix.linear) && isFinite(set.clipLevels) && isFinite(set.whiteGains) &&
         std::isfinite(set.scale);
}

}  // namespace

std::shared_ptr<const LutSet> buildLutSet(ProcessingSettings settings) {
  settings.normalize();  // It can raise the colour version.
  std::optional<LutSet> set = buildForVersion(settings);
  return set && isUsable(*set) ? std::make_shared<const LutSet>(std::move(*set)) : nullptr;
}

std::shared_ptr<const LutSet> acquireLutSet(const ProcessingSettings& settings) {
  // A handle counts only while it names a table, so that the picture does not depend on what is cached.
  ProcessingSettings key = settings;
  if (!findLoadedLut(key.userLut)) key.userLut = 0;
  return lutSets.acquire(key, buildLutSet);
}

}  // namespace k7z
