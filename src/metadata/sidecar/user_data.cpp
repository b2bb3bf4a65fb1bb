/*
 * Reads and writes what a sidecar holds besides looks: named user texts, a frame rate override and
 * the mask of defective pixels. The readers search a loaded document and answer nothing when the
 * element they need is absent. The one writer loads, changes and saves within a single edit, and
 * so under one lock.
 */
#include "metadata/number_text.h"
#include "metadata/sidecar/look_sections.h"
#include "metadata/sidecar/sidecar.h"
#include "metadata/sidecar/sidecar_document.h"
#include "metadata/sidecar/xml_elements.h"
#include "runtime/base64.h"

namespace k7z {
namespace {

using namespace sidecar;

std::vector<const TiXmlElement*> userInfoEntries(const TiXmlElement* root, std::string_view name) {
  std::vector<const TiXmlElement*> entries = childrenOf(findChild(root, {"clipuserinfo", "userinfolist"}), "userinfo");
  // An entry without a name attribute compares unequal to any name, so it is dropped too.
  std::erase_if(entries, [&](const TiXmlElement* entry) { return attributeOf(entry, "name") != name; });
  return entries;
}

TiXmlElement& findOrAddUserInfo(TiXmlElement& root, std::string_view name) {
  TiXmlElement& list = findOrAddChild(root, {"clipuserinfo", "userinfolist"});
  for (TiXmlElement* entry = list.FirstChildElement("userinfo"); entry; entry = entry->NextSiblingElement("userinfo"))
    if (attributeOf(entry, "name") == name) return *entry;
  // InsertEndChild adds a copy of the local entry and returns that copy, so the reference stays
  // good after this function ends.
  TiXmlElement entry("userinfo");
  entry.SetAttribute("name", std::string(name).c_str());
  return *list.InsertEndChild(entry)->ToElement();
}

bool isEnabled(const TiXmlElement* element) { return isTrue(attributeOf(element, "enabled").value_or("")); }

int32_t intAttribute(const TiXmlElement* element, const char* name) {
  return parseLeadingInt(attributeOf(element, name).value_or(""));
}

}  // namespace

std::optional<std::string> readUserInfo(const std::string& path, std::string_view name) {
  const SidecarDocument document(path);
  // Entries of that name without text are passed over, and the first one with text decides.
  for (const TiXmlElement* entry : userInfoEntries(document.root(), name))
    if (const auto text = textOf(entry)) return base64Decode(*text);
  return std::nullopt;
}

bool writeUserInfo(const std::string& path, std::string_view name, std::string_view value) {
  SidecarEdit edit(path);
  // User information is no look, so the root is opened in the way that leaves the choice of look
  // alone.
  TiXmlElement* root = openKeepingLook(edit);
  if (!root) return false;
  setText(findOrAddUserInfo(*root, name), base64Encode(value));
  return edit.save();
}

std::optional<FrameRateOverride> readFrameRateOverride(const SidecarDocument& sidecar) {
  for (const TiXmlElement* entry : userInfoEntries(sidecar.root(), "ZAVINFO")) {
    const TiXmlElement* rate = findChild(entry, {"frame_rate_override"});
    // Both attributes must be there. An entry with only one of them is skipped and the next is
    // tried.
    if (attributeOf(rate, "num") && attributeOf(rate, "den"))
      return FrameRateOverride{intAttribute(rate, "num"), intAttribute(rate, "den")};
  }
  return std::nullopt;
}

std::optional<PixelMask> readPixelMask(const SidecarDocument& sidecar) {
  const TiXmlElement* element = findChild(sidecar.root(), {"userpixelmask"});
  // No mask element gives no answer, whereas an element without pixels gives a mask with an empty
  // list.
  if (!element) return std::nullopt;

  PixelMask mask;
  mask.enabled = isEnabled(element);
  // A pixel that is switched off stays in the list with kind 0, and the list is filled even when
  // the whole mask is disabled, so callers must check both.
  for (const TiXmlElement* pixel : childrenOf(element, "pixel"))
    mask.pixels.push_back({.kind = isEnabled(pixel) ? intAttribute(pixel, "type") : 0,
                           .x = static_cast<uint16_t>(intAttribute(pixel, "x")),
                           .y = static_cast<uint16_t>(intAttribute(pixel, "y"))});
  return mask;
}

}  // namespace k7z
