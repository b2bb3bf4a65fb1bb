/*
 * Looks up a decode mode's properties in a fixed table, and works out from them how many bytes an
 * exposure's planes take.
 */
#include "decode/async/async_mode.h"

#include <algorithm>
#include <iterator>

namespace k7z {
namespace {

// The two half-resolution modes share one recorded code, so the container does not tell them
// apart.
constexpr AsyncMode kModes[] = {
    {DECODE_FULL_RES_PREMIUM, DECODE_FULL_RES_PREMIUM, 1, 4, 10, true},
    {DECODE_HALF_RES_PREMIUM, DECODE_HALF_RES_PREMIUM, 1, 4, 10, true},
    {DECODE_HALF_RES_GOOD, DECODE_HALF_RES_PREMIUM, 1, 4, 10, true},
    {DECODE_QUARTER_RES_GOOD, DECODE_QUARTER_RES_GOOD, 2, 3, 12, false},
    {DECODE_EIGHTH_RES_GOOD, DECODE_EIGHTH_RES_GOOD, 3, 3, 13, false},
    {DECODE_SIXTEENTH_RES_GOOD, DECODE_SIXTEENTH_RES_GOOD, 4, 3, 14, false},
};

}  // namespace

const AsyncMode* AsyncMode::of(uint32_t code) {
  const auto* mode = std::ranges::find(kModes, code, &AsyncMode::code);
  return mode == std::end(kModes) ? nullptr : mode;
}

// At 4096 x 2160 with a shift of 2 and 3 planes, 1024 x 540 samples take 3,317,760 bytes. Sizes
// that do not divide evenly are rounded down.
uint64_t AsyncMode::planeBytes(uint32_t width, uint32_t height) const {
  constexpr uint64_t kMostSamples = uint64_t{1} << 58;  // Sums of such sizes cannot wrap.
  const uint64_t samples = uint64_t{width >> planeShift} * (height >> planeShift);
  return std::min(samples, kMostSamples) * planeCount * sizeof(uint16_t);
}

}  // namespace k7z
