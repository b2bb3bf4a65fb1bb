/*
 * Stores a clip record as the primary look of a sidecar. The sections and their module are found
 * or added in a document in memory, filled from the setting tables and from the few values that
 * need their own form, and reach the file only in the final save. The first section is always
 * filled, the second only when openLooksForWrite provides one.
 */
#include "color/lut/lut_registry.h"
#include "metadata/sidecar/look_sections.h"
#include "metadata/sidecar/look_settings.h"
#include "metadata/sidecar/sidecar.h"
#include "metadata/sidecar/sidecar_document.h"

namespace k7z {
namespace sidecar {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// Only the low eight bits count: 0x101 is on, 0x100 is off.
bool isDebOn(const ClipProcessingRecord& record) { return (record.deb & 0xFF) != 0; }

void writeSettings(TiXmlElement& module, const std::vector<LookSetting>& settings) {
  for (const LookSetting& setting : settings) writeTypedValue(module, setting.path, setting.type, setting.format());
}

// The record is not const because the setting tables bind to writable fields, though writing only
// calls their format functions. The callers pass their own copies.
TiXmlElement& writeCommonSettings(TiXmlElement& looks, const std::string& id, ClipProcessingRecord& record) {
  TiXmlElement& module = findOrAddModule(looks, id, kProcessingModule, 0);
  writeSettings(module, commonSettings(record));
  // Some applications add this one. It overrides the contrast when read, so it must not keep an older value.
  if (findChild(&module, {"gradingcontrast"}))
    writeTypedValue(module, {"gradingcontrast"}, "float", formatFloatC(record.contrast));
  return module;
}

// A registered table gives its own file name and edge length. Failing that, withoutTable is used,
// but only if the record names a LUT at all; a handle of 0 always writes an empty path and an edge
// length of 0.
void writeCreativeLut(TiXmlElement& module, const ClipProcessingRecord& record, const LutFile* withoutTable) {
  std::optional<LutFile> file;
  if (const std::shared_ptr<const LoadedLut> lut = findLoadedLut(record.creativeLut))
    file = LutFile{lut->fileName, lut->table.edge()};
  else if (record.creativeLut != 0 && withoutTable)
    file = *withoutTable;
  TiXmlElement& element = findOrAddChild(module, {"creative3dlut"});
  element.SetAttribute("type", "path");
  element.SetAttribute("lut_path", file ? file->path.c_str() : "");
  element.SetAttribute("edge_length", file ? file->edge : 0);
  // The two switches differ only when there is no file: lut_enabled is then false and enabled
  // true. With a file, both follow the record.
  element.SetAttribute("lut_enabled", boolText(file && record.creativeLutEnabled));
  element.SetAttribute("enabled", boolText(!file || record.creativeLutEnabled));
}

void writeCdl(TiXmlElement& module, const ClipProcessingRecord& record) {
  TiXmlElement& cdl = findOrAddChild(module, {"cdl"});
  cdl.SetAttribute("cdl_path", "");
  cdl.SetAttribute("ccid", "");
  for (const CdlTerm& term : kCdlTerms) {
    // Channels 0, 1 and 2 are red, green and blue, so <Slope> gets the three slopes in that order
    // with one space between them.
    const auto number = [&](size_t channel) { return formatFloatC(record.cdlSop[channel].*term.field); };
    setText(findOrAddChild(cdl, {"ColorCorrection", "SOPNode", term.name}),
            number(0) + ' ' + number(1) + ' ' + number(2));
  }
  setText(findOrAddChild(cdl, {"ColorCorrection", "SATNode", "Saturation"}), formatFloatC(record.cdlSaturation));
  writeTypedValue(module, {"cdlenabled"}, "bool", boolText(record.cdlEnabled));
}

// Only the switched-off state is stored. Otherwise the element is removed, so that an earlier
// "off" does not linger.
void writeExtendedHighlights(TiXmlElement& module, bool off) {
  if (off)
    writeTypedValue(module, {"exthighlights"}, "int", std::to_string(kExtendedHighlightsOff));
  else if (TiXmlElement* element = module.FirstChildElement("exthighlights"))
    module.RemoveChild(element);
}

void writeFirstGeneration(TiXmlElement& looks, const std::string& id, ClipProcessingRecord record) {
  TiXmlElement& module = writeCommonSettings(looks, id, record);
  writeTypedValue(module, {"deb"}, "bool", boolText(isDebOn(record)));
}

void writeSecondGeneration(TiXmlElement& looks2, const std::string& id, ClipProcessingRecord record,
                           bool extendedHighlightsOff, const LutFile* lutWithoutTable) {
  // The version is stored twice: here on the section, and again as an element of the module
  // through secondGenerationSettings.
  looks2.SetAttribute("colorversion", record.colorVersion);
  TiXmlElement& module = writeCommonSettings(looks2, id, record);
  // The same switch has another form in each section: "true" or "false" typed bool in the first, 1
  // or 0 typed int here.
  writeTypedValue(module, {"deb"}, "int", isDebOn(record) ? "1" : "0");
  writeSettings(module, secondGenerationSettings(record));
  writeCreativeLut(module, record, lutWithoutTable);
  writeCdl(module, record);
  writeTypedValue(module, {"masklineadjust"}, "int", record.maskLineAdjust ? "1" : "0");
  writeExtendedHighlights(module, extendedHighlightsOff);
  writeTypedValue(module, {"lenscorrection", "distortion"}, "int", std::to_string(record.lensCorrection));
}

}  // namespace
}  // namespace sidecar

LookWriteResult writeLooks(const std::string& path, const ClipProcessingRecord& record, bool extendedHighlightsOff,
                           const LutFile* lutWithoutTable) {
  using namespace sidecar;
  // Tested before the edit exists, so a look of this version neither takes the sidecar lock nor
  // loads the file.
  if (record.colorVersion == COLOR_VERSION_2) return LookWriteResult::NothingToWrite;
  SidecarEdit edit(path);
  TiXmlElement* root = edit.ensureSidecarRoot();
  if (!root) return LookWriteResult::Failed;

  // The sections point into the edit's document, so they are valid only while the edit lives.
  const WritableLooks sections = openLooksForWrite(*root, record.colorVersion >= COLOR_VERSION_4);
  writeFirstGeneration(sections.looks, sections.primaryId, record);
  if (sections.looks2)
    writeSecondGeneration(*sections.looks2, sections.primaryId, record, extendedHighlightsOff, lutWithoutTable);
  return edit.save() ? LookWriteResult::Saved : LookWriteResult::Failed;
}

}  // namespace k7z
