/*
 * Fills a ClipProcessingRecord from a look in a sidecar. readLooks picks the section: <looks2>
 * when it is current, otherwise <looks>, laid over what a stale <looks2> holds for the same look.
 * readLookModule then applies one processing module and clamps the record at the end. Many values
 * change only when their element is present, so the caller's record supplies the defaults. The
 * creative table comes back as a handle in the record and as the HeldLut behind it.
 */
#include "color/lut/lut_registry.h"
#include "color/settings/processing_record.h"
#include "metadata/number_text.h"
#include "metadata/sidecar/look_sections.h"
#include "metadata/sidecar/look_settings.h"
#include "metadata/sidecar/sidecar.h"
#include "metadata/sidecar/sidecar_document.h"
#include "runtime/paths.h"

namespace k7z {
namespace sidecar {
namespace {

enum class Generation { First, Second };

// A setting without an element keeps the value that the record came with.
void readSettings(const TiXmlElement* module, const std::vector<LookSetting>& settings) {
  for (const LookSetting& setting : settings)
    if (const auto text = readValue(module, setting.path)) setting.parse(*text);
}

// 0 when the element is absent.
uint64_t readUnsigned(const TiXmlElement* module, const char* name) {
  return parseLeadingUnsigned(readValue(module, {name}).value_or(""));
}

// The switch is the low byte of its field.
void readDeb(const TiXmlElement* module, Generation generation, ClipProcessingRecord& record) {
  // The upper 24 bits survive: 0x0301 switched off becomes 0x0300.
  const auto set = [&](bool on) { record.deb = (record.deb & ~0xFF) | int32_t{on}; };
  // The second generation is read as a number, and absence means off. The first is read as a text,
  // and absence changes nothing.
  if (generation == Generation::Second)
    set(readUnsigned(module, "deb") != 0);
  else if (const auto text = readValue(module, {"deb"}))
    set(isTrue(*text));
}

// Resets its outputs first, so that nothing stays behind from an earlier pass. A table that loads
// gives a handle. A file that is not found switches the table off, and one that is found but
// unreadable or malformed is also reported in `unloaded`.
void readCreativeLut(const TiXmlElement* module, const std::string& sidecarPath, ClipProcessingRecord& record,
                     HeldLut& lut, LutHandle readThisOpen, std::optional<UnloadedLut>& unloaded) {
  const TiXmlElement* element = findChild(module, {"creative3dlut"});
  record.creativeLut = 0;
  lut = HeldLut();
  unloaded.reset();
  // When both attributes are present, lut_enabled wins over enabled.
  record.creativeLutEnabled =
      isTrue(attributeOf(element, "lut_enabled").value_or(attributeOf(element, "enabled").value_or("")));

  const std::string_view lutPath = attributeOf(element, "lut_path").value_or("");
  if (attributeOf(element, "type") != "path" || lutPath.empty()) return;
  lut = holdLookLut(lutPath, sidecarPath, readThisOpen);
  record.creativeLut = lut.handle();
  if (record.creativeLut != 0) return;
  if (!lut.sawUnreadableFile() && !lut.sawMalformedFile()) {  // There is no file, or none that this user may open.
    record.creativeLutEnabled = 0;
    return;
  }
  // Where the search began, as a save that had found the table there would have stored it.
  const std::string file = lutPath.starts_with('/') ? std::string(lutPath) : directoryPart(sidecarPath).append(lutPath);
  const int edge = static_cast<int>(parseLeadingInt(attributeOf(element, "edge_length").value_or("")));
  // Must come before the flag is cleared, as it records whether the look had the table switched
  // on.
  unloaded = UnloadedLut{{file, edge}, record.creativeLutEnabled != 0};
  record.creativeLutEnabled = 0;
}

// Reads one number per channel from a list such as "1.1 0.9 1.0", with takeFloat moving the view
// along. The first text that is no number ends the term, and the channels from there on keep their
// values: "1.1 x" changes the first channel only.
void readCdlTerm(std::string_view text, float SlopeOffsetPower::*field, ClipProcessingRecord& record) {
  for (SlopeOffsetPower& channel : record.cdlSop) {
    const std::optional<float> value = takeFloat(text);
    if (!value) return;
    channel.*field = *value;
  }
}

void readCdl(const TiXmlElement* module, ClipProcessingRecord& record) {
  const TiXmlElement* correction = findChild(module, {"cdl", "ColorCorrection"});
  const TiXmlElement* sop = findChild(correction, {"SOPNode"});
  const TiXmlElement* saturation = findChild(correction, {"SATNode", "Saturation"});
  for (const CdlTerm& term : kCdlTerms)
    readCdlTerm(textOf(findChild(sop, {term.name})).value_or(""), term.field, record);
  if (const auto text = textOf(saturation)) record.cdlSaturation = parseLeadingFloat(*text);

  // The presence of either element switches the CDL on; an explicit cdlenabled has the last word.
  if (sop || saturation) record.cdlEnabled = 1;
  if (const auto text = readValue(module, {"cdlenabled"})) record.cdlEnabled = isTrue(*text);
}

LookReadResult readLookModule(const std::string& path, const TiXmlElement* module, Generation generation,
                              ClipProcessingRecord& record, bool* extendedHighlights, HeldLut& lut,
                              LutHandle lutReadThisOpen, std::optional<UnloadedLut>& unloaded) {
  if (!module) return LookReadResult::ModuleMissing;
  readSettings(module, commonSettings(record));
  readSettings(module, secondGenerationSettings(record));
  readDeb(module, generation, record);
  if (const auto text = readValue(module, {"gradingcontrast"})) record.contrast = parseLeadingFloat(*text);
  readCreativeLut(module, path, record, lut, lutReadThisOpen, unloaded);
  readCdl(module, record);
  // An absent element reads as 0 and so switches this off, whereas an absent contrast or lens
  // correction keeps the record's value.
  record.maskLineAdjust = readUnsigned(module, "masklineadjust") != 0;
  if (const auto text = readValue(module, {"lenscorrection", "distortion"}))
    record.lensCorrection = parseLeadingInt(*text);

  // Only the two known codes change the caller's flag; any other number leaves it as it was.
  const uint64_t highlights = readUnsigned(module, "exthighlights");
  if (extendedHighlights && (highlights == kExtendedHighlightsOn || highlights == kExtendedHighlightsOff))
    *extendedHighlights = highlights == kExtendedHighlightsOn;

  // Comes last so that it covers the values read by the steps above.
  clampProcessingRecord(record);
  return LookReadResult::Read;
}

}  // namespace
}  // namespace sidecar

LookReadResult readLooks(const std::string& path, ClipProcessingRecord& record, bool* extendedHighlights,
                         HeldLut& creativeLut) {
  return readLooks(SidecarDocument(path), record, extendedHighlights, creativeLut);
}

LookReadResult readLooks(const SidecarDocument& sidecar, ClipProcessingRecord& record, bool* extendedHighlights,
                         HeldLut& creativeLut, LutHandle lutReadThisOpen, std::optional<UnloadedLut>* unloaded) {
  using namespace sidecar;
  // Gives the readers a place to write when the caller passes null. The reset happens before the
  // first return, so NoLooks also reports no table.
  std::optional<UnloadedLut> ignored;
  std::optional<UnloadedLut>& noTable = unloaded ? *unloaded : ignored;
  noTable.reset();
  const std::string& path = sidecar.path();
  const LookSections sections = findLookSections(sidecar.root());
  if (!sections.looks) return LookReadResult::NoLooks;

  if (sections.useLooks2) {
    // Set before the module is looked up, so it holds even when the result is ModuleMissing.
    record.colorVersion = COLOR_VERSION_4;
    return readLookModule(path, findLookModule(sections.looks2, kProcessingModule), Generation::Second, record,
                          extendedHighlights, creativeLut, lutReadThisOpen, noTable);
  }
  // A stale look is still the only source of the settings that the first generation lacks.
  if (sections.looks2Stale && sections.primaryId) {
    const TiXmlElement* stale = findLookModule(sections.looks2, kProcessingModule, *sections.primaryId);
    // The result is ignored, since this pass only lays a base and <looks> is read over it.
    // Extended highlights can come only from here, as the pass over <looks> gets a null pointer
    // for them.
    readLookModule(path, stale, Generation::Second, record, extendedHighlights, creativeLut, lutReadThisOpen, noTable);
  }
  record.colorVersion = COLOR_VERSION_3;
  return readLookModule(path, findLookModule(sections.looks, kProcessingModule), Generation::First, record, nullptr,
                        creativeLut, lutReadThisOpen, noTable);
}

}  // namespace k7z
