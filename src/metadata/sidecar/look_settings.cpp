/*
 * Builds the tables that tie value elements of a look's processing module to fields of one clip
 * record, each with a function that turns the field into text and one that turns text into the
 * field. Building a table neither reads nor changes a field; that happens when a caller walks the
 * table and calls format or parse. These functions hold references into the record, so a table
 * must not outlive it. Plain numbers go straight through, while the colour space, gamma and
 * flashing pixel codes are checked on the way in.
 */
#include "metadata/sidecar/look_settings.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "metadata/number_text.h"

namespace k7z::sidecar {
namespace {

using Settings = std::vector<LookSetting>;

constexpr const char* kChannels[] = {"red", "green", "blue"};

// Later colour spaces and curves are written as texts. Old readers take the number at their front, which is the
// nearest code that they know.
struct CodeText {
  std::string_view text;
  int32_t code;
};

// Code 8 is written as "6A", from which a reader that stops at the letter takes 6.
constexpr CodeText kColorSpaceTexts[] = {
    {"6A", 8}, {"8A", 9}, {"8B", 11}, {"9A", 12}, {"1A", 13}, {"0A", 15}, {"1B", 16}, {"5A", 17}, {"1C", 18},
};

constexpr CodeText kGammaTexts[] = {
    {"10A", 11},  {"11A", 12},   {"12PQ", 14},  {"12BT", 15},  {"9G12", 16},
    {"9G10", 18}, {"12HLG", 19}, {"12G22", 20}, {"12G26", 21},
};

// Decides which bare numbers a file may bring into the record. 101 is an alias, tested first
// because it has its own mapping; negative numbers, numbers past the last code and the internal
// codes give nothing.
std::optional<int32_t> colorSpaceOfNumber(int32_t number) {
  if (number == 101) return COLOR_SPACE_LOOK_C;
  const bool internal = number == COLOR_SPACE_XYZ || number == COLOR_SPACE_ACES_AP0 || number == COLOR_SPACE_ACES_AP1;
  return number >= 0 && number <= COLOR_SPACE_P3_D65 && !internal ? std::optional(number) : std::nullopt;
}

std::optional<int32_t> gammaOfNumber(int32_t number) {
  const bool internal = number == GAMMA_DEFAULT_LOG || number == GAMMA_ACES_CC;
  return number >= 0 && number <= GAMMA_POWER_26 && !internal ? std::optional(number) : std::nullopt;
}

// The overload is chosen by the field's type, so changing a field's type in the record also
// changes how its element is written and parsed.
LookSetting setting(ElementPath path, float& field) {
  return {std::move(path), "float", [&field] { return formatFloatC(field); },
          [&field](std::string_view text) { field = parseLeadingFloat(text); }};
}

LookSetting setting(ElementPath path, int32_t& field) {
  return {std::move(path), "int", [&field] { return std::to_string(field); },
          [&field](std::string_view text) { field = parseLeadingInt(text); }};
}

LookSetting setting(ElementPath path, uint64_t& field) {
  return {std::move(path), "int", [&field] { return std::to_string(field); },
          [&field](std::string_view text) { field = parseLeadingUnsigned(text); }};
}

// The texts are captured as a span, which does not own its rows, so they must outlive the setting;
// the tables above are static.
LookSetting codeSetting(const char* name, int32_t& field, std::span<const CodeText> texts,
                        std::optional<int32_t> (*codeOfNumber)(int32_t)) {
  const auto format = [&field, texts] {
    const auto row = std::ranges::find(texts, field, &CodeText::code);
    return row != texts.end() ? std::string(row->text) : std::to_string(field);
  };
  const auto parse = [&field, texts, codeOfNumber](std::string_view text) {
    // The whole text is tried before its leading number, or "6A" would be taken for 6 and not for
    // 8. A number that codeOfNumber refuses leaves the field as it was.
    const auto row = std::ranges::find(texts, text, &CodeText::text);
    field = row != texts.end() ? row->code : codeOfNumber(parseLeadingInt(text)).value_or(field);
  };
  return {{name}, "int", format, parse};
}

LookSetting flashingPixelSetting(uint32_t& field) {
  // The cast to a signed type comes first, so a code with its top bit set is sign-extended to 64
  // bits: 0x80000000 is written as 18446744071562067968.
  const auto format = [&field] { return std::to_string(static_cast<uint64_t>(static_cast<int32_t>(field))); };
  const auto parse = [&field](std::string_view text) {
    const int32_t code = parseLeadingInt(text);
    const bool known = code == FLASHING_PIXEL_FPMD || code == FLASHING_PIXEL_FPMM || code == FLASHING_PIXEL_FPSG;
    // Unlike in codeSetting, an unknown code does not keep the old value but resets the field to
    // 0.
    field = known ? static_cast<uint32_t>(code) : 0;
  };
  return {{"flashingpixeladjust"}, "int", format, parse};
}

// Adds ten settings, x before y for each of the five points. The order of the names must match
// that of curve.points: "toex" under the curve's element is points[1].x.
void addCurve(Settings& settings, const char* name, CurvePoints& curve) {
  constexpr const char* kPointNames[][2] = {
      {"blackx", "blacky"}, {"toex", "toey"}, {"midx", "midy"}, {"kneex", "kneey"}, {"whitex", "whitey"}};
  for (size_t i = 0; i < std::size(kPointNames); ++i) {
    settings.push_back(setting({name, kPointNames[i][0]}, curve.points[i].x));
    settings.push_back(setting({name, kPointNames[i][1]}, curve.points[i].y));
  }
}

// The file groups these values by term and then colour, the record by channel and then term. The
// member pointer picks the term, so for "lift" the path liftgammagain, lift, green is bound to
// liftGammaGain[1].lift.
void addGradeTerm(Settings& settings, const char* name, ClipProcessingRecord& record, float LiftGammaGain::*term) {
  for (size_t channel = 0; channel < std::size(kChannels); ++channel)
    settings.push_back(setting({"liftgammagain", name, kChannels[channel]}, record.liftGammaGain[channel].*term));
}

}  // namespace

Settings commonSettings(ClipProcessingRecord& r) {
  Settings settings;
  // Copying a setting copies its functions with the references they hold, so the copies still work
  // on the caller's record after the temporary list is gone.
  const auto add = [&](const Settings& more) { settings.insert(settings.end(), more.begin(), more.end()); };
  add({
      setting({"iso"}, r.iso),
      setting({"denoise"}, r.denoise),
      setting({"kelvin"}, r.kelvin),
      setting({"tint"}, r.tint),
      flashingPixelSetting(r.flashingPixelAdjust),
  });
  addCurve(settings, "lumacurve", r.lumaCurve);
  addCurve(settings, "redcurve", r.redCurve);
  addCurve(settings, "greencurve", r.greenCurve);
  addCurve(settings, "bluecurve", r.blueCurve);
  add({
      codeSetting("colorspace", r.colorSpace, kColorSpaceTexts, colorSpaceOfNumber),
      codeSetting("gammaspace", r.gammaCurve, kGammaTexts, gammaOfNumber),
      setting({"sharpness"}, r.sharpness),
      setting({"detail"}, r.detail),
      setting({"blacklevel"}, r.blackLevel),
      setting({"whitelevel"}, r.whiteLevel),
      setting({"hqv"}, r.hqv),
      setting({"vesk"}, r.vesk),
      setting({"shadow"}, r.shadow),
      setting({"saturation"}, r.saturation),
      setting({"brightness"}, r.brightness),
      setting({"contrast"}, r.contrast),
      setting({"tonegamma"}, r.toneGamma),
      setting({"exposurecompensation"}, r.exposure),
  });
  addGradeTerm(settings, "lift", r, &LiftGammaGain::lift);
  addGradeTerm(settings, "gamma", r, &LiftGammaGain::gamma);
  addGradeTerm(settings, "gain", r, &LiftGammaGain::gain);
  // These sit directly under the module, apart from the "gain" inside "liftgammagain" that
  // addGradeTerm has just bound to other fields.
  add({
      setting({"gain", "red"}, r.redGain),
      setting({"gain", "green"}, r.greenGain),
      setting({"gain", "blue"}, r.blueGain),
  });
  return settings;
}

Settings secondGenerationSettings(ClipProcessingRecord& r) {
  return {
      setting({"colorversion"}, r.colorVersion),
      setting({"exposureadjust"}, r.exposureAdjust),
      setting({"highlightrolloff"}, r.highlightRollOff),
      setting({"outputtonemap"}, r.outputToneMap),
  };
}

}  // namespace k7z::sidecar
