/*
 * Renders a camera's grade settings as labelled columns of text and stores them under one key. The
 * function at the end asks a helper for each section's lines, and its lambda joins them, with the
 * section label before the first line and blanks of the same width before the rest. The mask
 * decides which optional sections appear, while black and white gain are written whatever it says.
 * Integers become decimals on the way, with a divisor that depends on the section.
 */
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/camera_grade_record.h"
#include "metadata/metadata_store.h"
#include "metadata/number_text.h"

namespace k7z {
namespace {

using Lines = std::vector<std::string>;

// The length of the section labels below, such as "Knee        : ". A label of another length
// would put its first line out of step with those beneath it.
constexpr size_t kLabelWidth = 14;

// Numbers that are not negative get a blank in place of the sign, so that the columns line up.
std::string item(std::string_view label, int32_t value, float scale = 10000, int decimals = 3) {
  // With the default scale 12500 ends in "  1.250" and -12500 in " -1.250"; the minus sign takes
  // the place of the second blank.
  return std::string(label) + (value < 0 ? " " : "  ") + formatFixed(static_cast<float>(value) / scale, decimals);
}

Lines channelLines(int32_t master, int32_t red, int32_t green, int32_t blue) {
  return {item("M   ", master), item("R   ", red), item("G   ", green), item("B   ", blue)};
}

std::string rangeLine(uint16_t range) {
  constexpr const char* kNames[] = {"Low", "Low Mid", "High Mid", "High"};
  return std::string("Range ") + (range < std::size(kNames) ? kNames[range] : "Unknown");
}

Lines blackGammaLines(const CameraGradeRecord& r) {
  return {rangeLine(r.blackGammaRange), item("M   ", r.blackGammaM), item("R O ", r.blackGammaR),
          item("G O ", r.blackGammaG), item("B O ", r.blackGammaB)};
}

Lines gammaLines(const CameraGradeRecord& r) {
  // The step is in hundredths, unlike the values after it: 45 reads 0.45.
  return {item("Step", r.gammaStep, 100, 2), item("M O ", r.gammaM), item("R O ", r.gammaR), item("G O ", r.gammaG),
          item("B O ", r.gammaB)};
}

Lines kneeLines(const CameraGradeRecord& r, GradeSectionMask mask) {
  Lines lines;
  // The two bits are independent, so the section may hold the points and slopes, the saturation
  // alone, or both.
  if (mask & GRADE_KNEE)
    lines = {item("M P ", r.kneePointM), item("M S ", r.kneeSlopeM), item("R P ", r.kneePointR),
             item("R S ", r.kneeSlopeR), item("G P ", r.kneePointG), item("G S ", r.kneeSlopeG),
             item("B P ", r.kneePointB), item("B S ", r.kneeSlopeB)};
  if (mask & GRADE_KNEE_SATURATION) lines.push_back(item("Sat ", r.kneeSaturation));
  return lines;
}

Lines userMatrixLines(const CameraGradeRecord& r) {
  constexpr std::string_view kLabels[] = {"GR_R", "BR_R", "RG_G", "BG_G", "RB_B", "GB_B"};
  Lines lines;
  // Labels and values are paired by index, so the matrix may not have more entries than there are
  // labels.
  for (size_t i = 0; i < r.userMatrix.size(); ++i) lines.push_back(item(kLabels[i], r.userMatrix[i]));
  return lines;
}

Lines multiMatrixLines(const CameraGradeRecord& r) {
  Lines lines;
  for (size_t i = 0; i < r.multiMatrix.size(); ++i) {
    // Indexes start at 0, and the padding keeps the label four characters wide: "9  P", then "10
    // P".
    lines.push_back(item(std::to_string(i) + (i < 10 ? "  P" : " P"), r.multiMatrix[i].phase));
    lines.push_back(item(" SAT", r.multiMatrix[i].saturation));
  }
  return lines;
}

Lines whiteGainLines(const CameraGradeRecord& r) {
  // White gain is in thousandths and shown with one decimal, so 3200 reads 3.2.
  const auto gain = [](std::string_view label, int32_t value) { return item(label, value, 1000, 1); };
  return {gain("Step", r.whiteGainStep), gain("M   ", r.whiteGainM), gain("R   ", r.whiteGainR),
          gain("G   ", r.whiteGainG), gain("B   ", r.whiteGainB)};
}

Lines detailLines(const CameraGradeRecord& r, GradeSectionMask mask, bool extended) {
  Lines lines = {item("Lvl ", r.detailLevel), item("Lmt ", r.detailLimit)};
  if (extended) lines.insert(lines.end(), {item(" Wht", r.detailWhite), item(" Blk", r.detailBlack)});
  lines.push_back(item("Crsp", r.detailCrisp));
  // Depth needs both the extended form and its own mask bit.
  if (extended && (mask & GRADE_DETAIL_DEPTH)) lines.push_back(item("Dep ", r.detailDepth));
  return lines;
}

}  // namespace

void formatGradeRecordText(const CameraGradeRecord& r, MetadataStore& store, GradeSectionMask mask, bool detailForm) {
  std::string text;
  const auto section = [&](std::string_view label, const Lines& lines) {
    text += label;
    // The line breaks come with the lines, so a section without lines would leave its label
    // running into the next one.
    for (size_t i = 0; i < lines.size(); ++i) text.append(i == 0 ? 0 : kLabelWidth, ' ').append(lines[i]) += '\n';
  };

  section("Black       : ", channelLines(r.blackM, r.blackR, r.blackG, r.blackB));
  // Besides the mask bit, the record itself can say that it has no black gamma; the gamma step
  // below works the same way.
  if ((mask & GRADE_BLACK_GAMMA) && r.blackGammaRange != r.kNoRange) section("Black Gamma : ", blackGammaLines(r));
  if (mask & GRADE_FLARE) section("Flare       : ", channelLines(r.flareM, r.flareR, r.flareG, r.flareB));
  if ((mask & GRADE_GAMMA) && r.gammaStep != r.kNoGammaStep) section("Gamma       : ", gammaLines(r));
  if (mask & (GRADE_KNEE | GRADE_KNEE_SATURATION)) section("Knee        : ", kneeLines(r, mask));
  if (mask & GRADE_LOW_KEY_SATURATION)
    section("Low Key Sat : ", {rangeLine(r.lowKeyRange), item("Sat ", r.lowKeySaturation)});
  if (mask & GRADE_USER_MATRIX) section("User Matrix : ", userMatrixLines(r));
  if (mask & GRADE_MULTI_MATRIX) section("Multi-Matrix: ", multiMatrixLines(r));
  if (mask & GRADE_SATURATION) section("Saturation  : ", {formatFixed(static_cast<float>(r.saturation) / 10000, 3)});
  section("White Gain  : ", whiteGainLines(r));
  if (mask & GRADE_WHITE_CLIP)
    section("White Clip  : ", channelLines(r.whiteClipM, r.whiteClipR, r.whiteClipG, r.whiteClipB));
  // Detail has to stay last, or the next label would start on its final line. There are at least
  // three detail lines, so a line break is there to remove.
  if (mask & GRADE_DETAIL) {
    section("Detail      : ", detailLines(r, mask, detailForm));
    text.pop_back();  // the only section that ends without a line break
  }
  store.setStdString("broadcast_settings", std::move(text));
}

}  // namespace k7z
