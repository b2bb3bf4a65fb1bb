/*
 * Reads and writes the exposure-blend module of a sidecar's look: one track alone, or a blend with
 * its method and bias. Reading prefers <looks2> and falls back to <looks> when the former is stale
 * or gives no choice. Writing puts the module into <looks> and, if that section has a primary look
 * or both are new, into <looks2> under the same look id, then saves the edit once. kBlendTypes
 * serves both directions.
 */
#include "metadata/number_text.h"
#include "metadata/sidecar/look_sections.h"
#include "metadata/sidecar/sidecar.h"
#include "metadata/sidecar/sidecar_document.h"
#include "metadata/sidecar/xml_elements.h"

namespace k7z {
namespace sidecar {
namespace {

constexpr const char* kBlendModule = "com.zav.exposureblend";

struct BlendType {
  const char* text;
  BlendChoice choice;
  uint32_t method;  // of a blend
};

constexpr BlendType kBlendTypes[] = {
    {"A Frame", BlendChoice::TrackA, 0},
    {"X Frame", BlendChoice::TrackX, 0},
    {"Duvex", BlendChoice::Blend, BLEND_DUVEX},
    {"Velmotion", BlendChoice::Blend, BLEND_VELMOTION},
};

// A known text decides alone. For any other text blend_enabled decides: "true" gives a blend,
// anything else gives None.
BlendType findBlendType(const TiXmlElement* module, std::string_view text) {
  for (const BlendType& type : kBlendTypes)
    if (text == type.text) return type;
  // A method that another application knows: the plain one comes nearest.
  return {"", readValue(module, {"blend_enabled"}) == "true" ? BlendChoice::Blend : BlendChoice::None, BLEND_DUVEX};
}

// Without blend_type the module counts as a blend and the record keeps its method; without
// blend_bias it keeps its bias.
BlendChoice readBlendModule(const TiXmlElement* module, ExposureBlendRecord& record) {
  if (!module) return BlendChoice::None;
  if (const auto text = readValue(module, {"blend_type"})) {
    const BlendType type = findBlendType(module, *text);
    // Returns before the record is touched, so a None from <looks2> leaves no trace when the
    // caller goes on to <looks>.
    if (type.choice != BlendChoice::Blend) return type.choice;
    record.method = type.method;
  }
  if (const auto text = readValue(module, {"blend_bias"})) record.bias = parseLeadingFloat(*text);
  return BlendChoice::Blend;
}

void writeBlendModule(TiXmlElement& looks, const std::string& id, const ExposureBlendRecord& record,
                      BlendChoice choice) {
  // Makes sure that the look has a processing module, with order 0 ahead of the blend module's
  // order 1.
  findOrAddModule(looks, id, kProcessingModule, 0);
  TiXmlElement& module = findOrAddModule(looks, id, kBlendModule, 1);
  module.SetAttribute("enabled", "true");
  const bool blend = choice == BlendChoice::Blend;
  // For a track the method plays no part; for a blend it selects the row.
  for (const BlendType& type : kBlendTypes)
    if (type.choice == choice && (!blend || type.method == record.method))
      writeTypedValue(module, {"blend_type"}, "string", type.text);
  if (blend) writeTypedValue(module, {"blend_bias"}, "float", formatFloatC(record.bias));
}

}  // namespace
}  // namespace sidecar

BlendChoice readBlendSettings(const std::string& path, ExposureBlendRecord& record) {
  using namespace sidecar;
  const SidecarDocument document(path);
  const LookSections sections = findLookSections(document.root());
  if (!sections.looks) return BlendChoice::None;
  if (!sections.looks2Stale) {
    const BlendChoice choice =
        readBlendModule(findLookModule(sections.looks2, kBlendModule, sections.primaryId), record);
    if (choice != BlendChoice::None) return choice;
  }
  return readBlendModule(findLookModule(sections.looks, kBlendModule), record);
}

bool writeBlendSettings(const std::string& path, const ExposureBlendRecord& record, BlendChoice choice) {
  using namespace sidecar;
  SidecarEdit edit(path);
  TiXmlElement* root = openKeepingLook(edit);
  if (!root) return false;

  // Taken before openLooksForWrite adds sections, since afterwards a file without looks could no
  // longer be told apart.
  const LookSections before = findLookSections(root);
  const bool hadNoLooks = !before.looks && !before.looks2;
  const WritableLooks sections = openLooksForWrite(*root, hadNoLooks);
  writeBlendModule(sections.looks, sections.primaryId, record, choice);
  // Giving <looks2> its first primary look, an empty one, would hide the look that <looks> holds.
  if (hadNoLooks || readValue(sections.looks2, {"primary"}))
    writeBlendModule(*sections.looks2, sections.primaryId, record, choice);
  return edit.save();
}

}  // namespace k7z
