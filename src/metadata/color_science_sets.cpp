/*
 * Maps a color science set code to its filter, science code, native ISO and calibration, and works
 * out which codes a clip may choose from. A clip's model, sensor code and filter state select a
 * row of variants, whose consecutive codes filterVariantCode hands out by index. Such a code then
 * goes to findColorScienceSet, which builds the calibration anew at each call. Code 0 means no
 * set, and stands for the source when a name is asked for.
 */
#include "metadata/color_science_sets.h"

#include <algorithm>
#include <iterator>

#include "metadata/clip_info.h"
#include "metadata/stand_ins.h"

namespace k7z {
namespace {

constexpr const char* kMonochrome = "MONOCHROME";
constexpr const char* kWarm = "WARM SHADE-GLOW";
constexpr const char* kDim = "DIM SCENE TUNED";

// By filter index.
// clang-format off
constexpr const char* kOlpfNameTable[] = {
    nullptr, nullptr, nullptr, kMonochrome, kMonochrome, kMonochrome, kWarm, kDim, kWarm, nullptr,
    kDim, kDim, kDim, kWarm, kMonochrome, kDim, "M2V", "WYVRIN COLOR", "IR PASS COLOR", "IR PASS MONOCHROME",
    "NONE", "STANDARD",
};
// clang-format on

constexpr uint32_t kNoFilterIndex = 20;

struct SetRow {
  uint32_t code;
  uint32_t filterIndex;
  uint32_t colorScienceCode;
  uint32_t nativeIso;
  size_t block;  // counted from 1
};

// Sets may share a calibration block: 102 and 201 both use block 2, and 301 and 302 both use block
// 6.
constexpr SetRow kColorScienceSetTable[] = {
    {101, 16, 28, 410, 1}, {102, 18, 31, 410, 2}, {103, 15, 25, 410, 3}, {104, 13, 21, 353, 4},
    {105, 21, 40, 436, 5}, {201, 19, 32, 747, 2}, {202, 14, 24, 747, 4}, {301, 16, 45, 382, 6},
    {302, 15, 39, 382, 6}, {303, 13, 38, 322, 7}, {304, 21, 41, 361, 8},
};

// The sets of a row have consecutive codes.
struct FilterVariants {
  uint16_t lowestModel;
  uint16_t highestModel;
  uint8_t sensorCode;
  uint32_t count;
  uint32_t firstCode;
};

// Each range of codes must exist in the set table: the first row covers 101 to 105, the second 201
// and 202, the third 301 to 304.
constexpr FilterVariants kFilterVariantTable[] = {{3, 5, 6, 5, 101}, {6, 7, 7, 2, 201}, {8, 8, 6, 4, 301}};

const FilterVariants* findFilterVariants(const ClipInfo& info) {
  // Variants are offered only if the clip reports filter index 20 or its filter is marked
  // interchangeable.
  if (info.sensor.filterIndex != kNoFilterIndex && info.sensor.olpfInterchangeable != 1) return nullptr;
  for (const FilterVariants& row : kFilterVariantTable) {
    const bool isModel = info.cameraModelId >= row.lowestModel && info.cameraModelId <= row.highestModel;
    if (isModel && info.sensor.sensorCode == row.sensorCode) return &row;
  }
  return nullptr;
}

// `number` starts at 1; 0 would wrap around in the subtraction. value() throws if the borrowed
// code has no calibration, so each block must name a known one.
ColorCalibration calibrationBlock(size_t number) {
  const stand_ins::CalibrationBlock& block = stand_ins::kCalibrationBlocks[number - 1];
  ColorCalibration calibration = calibrationForScience({block.borrowedCode}, 4, 0).value();
  // The trims scale the first and third gains of each white point; the middle one stays as the
  // reference.
  for (Vec3& gains : calibration.whiteGains) {
    gains[0] *= block.redTrim;
    gains[2] *= block.blueTrim;
  }
  return calibration;
}

}  // namespace

std::optional<ColorScienceSet> findColorScienceSet(uint32_t code) {
  const SetRow* row = std::ranges::find(kColorScienceSetTable, code, &SetRow::code);
  if (row == std::end(kColorScienceSetTable)) return std::nullopt;
  return ColorScienceSet{code, row->filterIndex, row->colorScienceCode, row->nativeIso, calibrationBlock(row->block)};
}

uint32_t countFilterVariants(const ClipInfo& info) {
  const FilterVariants* row = findFilterVariants(info);
  return row ? row->count : 0;
}

uint32_t filterVariantCode(const ClipInfo& info, int64_t index) {
  const FilterVariants* row = findFilterVariants(info);
  // For the row starting at 101 with five sets, index 4 gives 105; index 5 or a negative one gives
  // 0.
  return row && index >= 0 && index < row->count ? row->firstCode + static_cast<uint32_t>(index) : 0;
}

const char* filterNameOfColorScienceSet(uint32_t code) {
  if (code == 0) return "SOURCE";
  const std::optional<ColorScienceSet> set = findColorScienceSet(code);
  return set ? olpfName(set->filterIndex) : nullptr;
}

const char* olpfName(uint32_t filterIndex) {
  // Null has two causes: an index past the table, or an entry without a name, such as 0 or 9.
  return filterIndex < std::size(kOlpfNameTable) ? kOlpfNameTable[filterIndex] : nullptr;
}

}  // namespace k7z
