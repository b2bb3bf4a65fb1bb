/*
 * Tabulates how raw codec samples become linear light, so that a decoder needs one lookup for each
 * sample. The key selects the formula in linearValue, and finished tables are shared through a
 * cache.
 */
#include "color/tables/linearisation_table.h"

#include "color/tables/table_cache.h"

namespace k7z {
namespace {

ProcessingTableCache<LinearisationKey, ChannelTable> linearisationTables(5);

double linearValue(const LinearisationKey& key, double sample) {
  if (!key.sixteenBit) {
    // Samples from 32768 up are negative when read as signed, so they give 0, and 4096 to 32767
    // count as 4095. A sample of 2048 gives about 16392.
    const double level = sample < 32768 ? std::min(sample, 4095.0) / 4095 : 0;
    return level * level * 65535;
  }
  if (key.sampleEncoding == SampleEncoding::kLinear) return sample;
  // Divided by 65535 the highest sample maps to itself; divided by 65536 it ends just above 65534.
  return sample * sample / (key.sampleEncoding == SampleEncoding::kSquareLaw65536 ? 65536 : 65535);
}

std::shared_ptr<const ChannelTable> buildLinearisationTable(const LinearisationKey& key) {
  auto table = std::make_shared<ChannelTable>();
  for (size_t i = 0; i < table->size(); ++i) (*table)[i] = static_cast<float>(linearValue(key, static_cast<double>(i)));
  return table;
}

}  // namespace

std::shared_ptr<const ChannelTable> acquireLinearisationTable(const LinearisationKey& key) {
  return linearisationTables.acquire(key, buildLinearisationTable);
}

}  // namespace k7z
