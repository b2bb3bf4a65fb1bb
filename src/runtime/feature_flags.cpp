#include "runtime/feature_flags.h"

#include <atomic>
#include <iterator>

namespace k7z {
namespace {

struct Flag {
  std::atomic<int32_t> value;
  const int32_t minimum;
  const int32_t maximum;
};

constinit Flag featureFlags[] = {
    {0, -1, 5},     // FLAG_INSTRUCTION_SET_LEVEL
    {-1, -1, 255},  // FLAG_MAX_CODEC_PROFILE
    {1, 0, 1},      // FLAG_PRUNE_FRAME_METADATA
    {0, 0, 2},      // FLAG_INDEX_MODE
    {0, 0, 2},      // FLAG_PIXEL_CORRECTION_MODE
    {0, 0, 1},      // FLAG_EXTENDED_FEATURES
    {0, 0, 1},      // FLAG_EXT_HIGHLIGHTS_OFF
    {0, 0, 3},      // FLAG_HOST_LEVEL
    {0, 0, 1},      // FLAG_MOVIE_TIMING_MODE
};

Flag* find(int flag) { return flag >= 1 && flag <= std::ssize(featureFlags) ? &featureFlags[flag - 1] : nullptr; }

}  // namespace

bool setFeatureFlag(int flag, int32_t value) {
  Flag* entry = find(flag);
  if (!entry || value < entry->minimum || value > entry->maximum) return false;
  // A positive instruction-set level is a request, not a state: it is accepted and not kept.
  if (flag != FLAG_INSTRUCTION_SET_LEVEL || value <= 0) entry->value = value;
  return true;
}

int32_t getFeatureFlag(int flag) {
  const Flag* entry = find(flag);
  return entry ? entry->value.load() : -1;
}

}  // namespace k7z
