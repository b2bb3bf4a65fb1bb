/*
 * Turns the colour space and gamma codes of a header into codes that the library handles. Both
 * entry points choose one code from each pair; the older one then falls back to a preset, while
 * the newer one leaves the caller's value in place.
 */
#include "metadata/header/color_defaults.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

namespace k7z {
namespace {

constexpr uint8_t kNoCode = 255;

// Colour space and gamma.
constexpr std::pair<int32_t, int32_t> kLegacyPresets[] = {{1, 1}, {2, 2}, {2, 2}, {3, 7}, {6, 10}, {6, 9}, {8, 11}};

// The camera's own code when it is known here, else the compatible one; -1 without either.
int32_t chooseCode(CodePair pair, uint8_t highestKnown) {
  if (pair[0] == kNoCode) return -1;
  // With 19 as the highest, {13, 30} gives 13 and {25, 30} gives 19.
  return pair[1] <= highestKnown ? pair[1] : std::min(pair[0], highestKnown);
}

int32_t rotateGamma(int32_t code) {
  if (code == 14) return 16;
  return code == 15 || code == 16 ? code - 1 : code;
}

}  // namespace

void pickLegacyColorSpaceGamma(int32_t& colorSpace, int32_t& gamma, uint32_t fallbackIndex, CodePair colorSpacePair,
                               CodePair gammaPair, bool model13Exception) {
  colorSpace = chooseCode(colorSpacePair, 18);
  gamma = chooseCode(gammaPair, 21);
  // One missing code discards the other too, so that a preset is used as a whole.
  if (colorSpace == -1 || gamma == -1)
    std::tie(colorSpace, gamma) =
        fallbackIndex < std::size(kLegacyPresets) ? kLegacyPresets[fallbackIndex] : std::pair(2, 2);
  else
    gamma = model13Exception && colorSpace == 15 && gamma == 16 ? 18 : rotateGamma(gamma);
}

void pickColorSpaceGamma(int32_t& colorSpace, int32_t& gamma, CodePair colorSpacePair, CodePair gammaPair,
                         bool rotate) {
  // Has to come first, since 22 lies above the limit of 19 and would not be chosen.
  std::ranges::replace(colorSpacePair, uint8_t{22}, uint8_t{13});
  // The limit itself, which chooseCode also returns for codes above it, counts as unusable. So
  // does colour space 0, whereas gamma 0 is accepted.
  if (const int32_t code = chooseCode(colorSpacePair, 19); code > 0 && code != 19) colorSpace = code;
  if (const int32_t code = chooseCode(gammaPair, 22); code >= 0 && code != 22)
    gamma = rotate ? rotateGamma(code) : code;
}

}  // namespace k7z
