// The colour space and gamma that a clip is shown in until a look says otherwise.
#pragma once

#include <array>
#include <cstdint>

namespace k7z {

// A code that every reader knows, then the one that the camera really used; 255 stands for none.
using CodePair = std::array<uint8_t, 2>;
inline constexpr CodePair kNoCodePair = {255, 255};

// For headers before version 6.0. Without both pairs, `fallbackIndex` names one of the first cameras' presets.
// Model 13 numbered its log curve differently, which `model13Exception` makes up for.
void pickLegacyColorSpaceGamma(int32_t& colorSpace, int32_t& gamma, uint32_t fallbackIndex, CodePair colorSpacePair,
                               CodePair gammaPair, bool model13Exception);

// Replaces each output for which the header has a usable code. Cameras number the gammas 14 to 16 of their look in
// another order than the library, which `rotate` undoes.
void pickColorSpaceGamma(int32_t& colorSpace, int32_t& gamma, CodePair colorSpacePair, CodePair gammaPair, bool rotate);

}  // namespace k7z
