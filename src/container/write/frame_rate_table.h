#pragma once

#include <cstdint>
#include <iterator>

#include "container/write/clip_format.h"

namespace k7z {

// The rates that a copy may be given, from index 1 on.
inline constexpr FrameRate kFrameRateTable[] = {
    {24000, 1001}, {24000, 1000}, {25000, 1000},  {30000, 1001},  {30000, 1000},  {48000, 1001},
    {48000, 1000}, {50000, 1000}, {60000, 1001},  {60000, 1000},  {72000, 1001},  {72000, 1000},
    {96000, 1001}, {96000, 1000}, {100000, 1000}, {120000, 1001}, {120000, 1000},
};

// Index 0, and any beyond the table, stands for the clip's own rate.
constexpr FrameRate frameRateTableEntry(uint32_t index, FrameRate own) {
  return index >= 1 && index <= std::size(kFrameRateTable) ? kFrameRateTable[index - 1] : own;
}

// Above 100 frames a second timecodes have a third frame digit, so a clip cannot be moved across that rate.
constexpr bool isFrameRateIndexAllowed(uint32_t index, float ownRate) {
  constexpr uint32_t kFirstAbove100 = 16;
  return index == 0 || (index >= kFirstAbove100) == (ownRate > 100);
}

}  // namespace k7z
