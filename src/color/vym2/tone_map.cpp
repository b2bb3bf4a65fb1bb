/*
 * Holds the contrast presets and looks them up by code. The first three keep 0, 0.33 and 1 in
 * place, press a shadow point down to 0.02 and lift 0.70; the last is the identity.
 */
#include "color/vym2/tone_map.h"

#include "color/settings/controls.h"

namespace k7z {
namespace {

// Indexed by ToneMap.
constexpr ToneMapPreset kPresets[] = {
    {"LOW_CONTRAST", {{{0, 0}, {0.10f, 0.02f}, {0.33f, 0.33f}, {0.70f, 0.77f}, {1, 1}}}},
    {"MEDIUM_CONTRAST", {{{0, 0}, {0.14f, 0.02f}, {0.33f, 0.33f}, {0.70f, 0.77f}, {1, 1}}}},
    {"HIGH_CONTRAST", {{{0, 0}, {0.17f, 0.02f}, {0.33f, 0.33f}, {0.70f, 0.90f}, {1, 1}}}},
    {"NO_CONTRAST", kIdentityCurve},
};

constexpr ToneMapPreset kUnknown{"Not Found", kIdentityCurve};

}  // namespace

const ToneMapPreset& toneMapPreset(int32_t toneMap) { return isKnownToneMap(toneMap) ? kPresets[toneMap] : kUnknown; }

}  // namespace k7z
