// The coder's tables in the shapes that vector look-ups take.
#pragma once

#include <array>
#include <bit>
#include <iterator>

#include "codecs/jpeg2000/coder_tables.h"

namespace k7z::j2k {

// A lane's context is one byte: the number of its state, and the more probable symbol in the top bit.
constexpr uint8_t kMpsBit = 0x80;

using StateTable = std::array<uint8_t, 64>;

template <class Entry>
constexpr StateTable tableOfStates(Entry entry) {
  StateTable table{};
  for (size_t i = 0; i < std::size(kMqStates); ++i) table[i] = static_cast<uint8_t>(entry(kMqStates[i], i));
  return table;
}

alignas(64) inline constexpr auto kQeLow = tableOfStates([](MqState s, size_t) { return s.qe; });
alignas(64) inline constexpr auto kQeHigh = tableOfStates([](MqState s, size_t) { return s.qe >> 8; });

// How far an interval is shifted up: if it is Qe, by the state; if it is the rest, by its top four bits.
alignas(64) inline constexpr auto kQeShifts = tableOfStates([](MqState s, size_t) { return std::countl_zero(s.qe); });
alignas(16) inline constexpr uint8_t kRestShifts[16] = {0, 0, 2, 2, 1, 1, 1, 1};

// The bits of a context that change when its state moves on.
alignas(64) inline constexpr auto kChangeAfterMps = tableOfStates([](MqState s, size_t i) { return s.afterMps ^ i; });
alignas(64) inline constexpr auto kChangeAfterLps = tableOfStates([](MqState s, size_t i) {
  return (s.afterLps ^ i) | (s.lpsSwitches ? kMpsBit : 0);
});

// The two bytes of 1 << index.
alignas(16) inline constexpr uint8_t kPowersLow[16] = {1, 2, 4, 8, 16, 32, 64, 128};
alignas(16) inline constexpr uint8_t kPowersHigh[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128};

// The zero-coding context takes two look-ups of 16 entries. The first is by the horizontal and vertical neighbours:
// 3 h + v, or 9 + h + v in an HH band. It gives a label, which the diagonal ones raise, by 1 each or by 3 in an HH
// band, up to a limit. The second turns the label into the context, given as row and column of a 3x3 arrangement.
constexpr uint8_t kDiagonalBandBase = 9;
alignas(16) inline constexpr uint8_t kZeroLabels[16] = {0, 3, 4, 5, 7, 7, 9, 9, 9, 0, 1, 2, 2, 2};
alignas(16) inline constexpr uint8_t kZeroLabelLimits[16] = {2, 3, 4, 6, 7, 7, 9, 9, 9, 9, 9, 9, 9, 9};
alignas(16) inline constexpr uint8_t kZeroContextRows[16] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2};
alignas(16) inline constexpr uint8_t kZeroContextColumns[16] = {0, 1, 2, 0, 1, 2, 0, 1, 1, 2};

static_assert([] {
  for (int neighbours = 0; neighbours < 2 * 3 * 3 * 5; ++neighbours) {
    const int hh = neighbours / 45, h = neighbours / 15 % 3, v = neighbours / 5 % 3, d = neighbours % 5;
    const int first = hh ? kDiagonalBandBase + h + v : 3 * h + v;
    const int label = std::min<int>(kZeroLabels[first] + (hh ? 3 : 1) * d, kZeroLabelLimits[first]);
    if (3 * kZeroContextRows[label] + kZeroContextColumns[label] != zeroCodingContext(hh, h, v, d)) return false;
  }
  return true;
}());

}  // namespace k7z::j2k
