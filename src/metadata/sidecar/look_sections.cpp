/*
 * Decides which of a sidecar's two look sections counts, and finds or creates the modules inside
 * them. findLookSections judges <looks2> by the marker in <looks> and by the signature on the
 * root. Writing goes through openKeepingLook, which preserves an old signature, then
 * openLooksForWrite, which manages the marker, then findOrAddModule.
 */
#include "metadata/sidecar/look_sections.h"

#include "metadata/number_text.h"
#include "metadata/sidecar/sidecar_document.h"
#include "metadata/sidecar/xml_elements.h"
#include "runtime/uuid.h"

namespace k7z::sidecar {
namespace {

// First-generation applications rebuild <looks> without it, which gives them away.
constexpr const char* kMarker = "VYM2_ZMD_REQUIRES_ZAVLAB_50_OR_ABOVE";

// First-generation libraries keep the marker, but sign the file.
bool isSignedByFirstGeneration(const TiXmlElement* root) {
  constexpr std::string_view kPrefix = "K7ZSDK ";
  const std::string_view stamp = attributeOf(root, "lastModifiedBy").value_or("");
  // "K7ZSDK 5.1" gives 5 and matches; "K7ZSDK 10.0" gives 10 and does not. A stamp with another
  // prefix counts as 0.
  const int32_t major = stamp.starts_with(kPrefix) ? parseLeadingInt(stamp.substr(kPrefix.size())) : 0;
  return major >= 3 && major <= 6;
}

// False for the section that early writers left behind with a first-generation look in it.
bool isUsable(const TiXmlElement& looks2) {
  const TiXmlElement* module = findLookModule(&looks2, kProcessingModule);
  const TiXmlAttribute* first = looks2.FirstAttribute();
  return !module || findChild(module, {"colorversion"}) || !first || first->NameTStr() != "colorversion" ||
         parseLeadingInt(first->Value()) >= 3;
}

}  // namespace

LookSections findLookSections(const TiXmlElement* root) {
  LookSections sections;
  sections.looks = findChild(root, {"looks"});
  sections.looks2 = findChild(root, {"looks2"});
  // The marker tells something only when both sections exist.
  const bool markerLost = sections.looks && sections.looks2 && !findChild(sections.looks, {kMarker});
  sections.looks2Stale = markerLost || isSignedByFirstGeneration(root);

  if (sections.looks2 && isUsable(*sections.looks2)) sections.primaryId = readValue(sections.looks2, {"primary"});
  // A stale <looks2> still serves when there is no <looks> to take its place.
  sections.useLooks2 = sections.primaryId && !(sections.looks2Stale && sections.looks);
  if (!sections.useLooks2) sections.primaryId = readValue(sections.looks, {"primary"});
  return sections;
}

// Without a primary look nothing is found, even under an explicit id. An id that is left out means
// the primary look.
const TiXmlElement* findLookModule(const TiXmlElement* looks, std::string_view name,
                                   std::optional<std::string_view> id) {
  const std::optional<std::string_view> primary = readValue(looks, {"primary"});
  if (!primary) return nullptr;
  const TiXmlElement* look = findChildWith(findChild(looks, {"looklist"}), "id", id.value_or(*primary));
  return findChildWith(findChild(look, {"lookmodules"}), "name", name);
}

TiXmlElement* openKeepingLook(SidecarEdit& edit) {
  // The old signature may be all that marks <looks2> as stale.
  const TiXmlElement* before = edit.root();
  const bool keepSignature = findChild(before, {"looks2"}) && isSignedByFirstGeneration(before);
  // A copy, because ensureSidecarRoot may replace the attribute that the view points into.
  const std::string signature(attributeOf(before, "lastModifiedBy").value_or(""));
  TiXmlElement* root = edit.ensureSidecarRoot();
  if (root && keepSignature) root->SetAttribute("lastModifiedBy", signature.c_str());
  return root;
}

WritableLooks openLooksForWrite(TiXmlElement& root, bool secondGeneration) {
  // Copied out of the tree, since findOrAddModule later writes to the same primary element.
  const std::optional<std::string> primaryId = findLookSections(&root).primaryId;
  TiXmlElement& looks = findOrAddChild(root, {"looks"});
  TiXmlElement* looks2 = secondGeneration ? &findOrAddChild(root, {"looks2"}) : root.FirstChildElement("looks2");

  TiXmlElement* marker = looks.FirstChildElement(kMarker);
  if (marker && !looks2) looks.RemoveChild(marker);
  // Added only when <looks2> is to be written as well; otherwise the new marker could make a stale
  // <looks2> pass for current.
  if (!marker && secondGeneration) {
    if (looks.NoChildren())
      looks.InsertEndChild(TiXmlElement(kMarker));
    else
      looks.InsertBeforeChild(looks.FirstChild(), TiXmlElement(kMarker));
  }
  return {looks, looks2, primaryId ? *primaryId : newUuid().text};
}

// Makes `id` the primary look, then walks down and adds what is absent. A second call with the
// same arguments finds the same module, and other looks in the list stay.
TiXmlElement& findOrAddModule(TiXmlElement& looks, const std::string& id, const char* name, int order) {
  writeTypedValue(looks, {"primary"}, "guid", id);
  TiXmlElement& look = findOrAddChildWith(findOrAddChild(looks, {"looklist"}), "look", "id", id);
  TiXmlElement& module = findOrAddChildWith(findOrAddChild(look, {"lookmodules"}), "module", "name", name);
  module.SetAttribute("order", order);
  return module;
}

}  // namespace k7z::sidecar
