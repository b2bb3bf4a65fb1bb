/*
 * Walks and edits TinyXML trees by name, and turns TinyXML's null answers into empty optionals, so
 * that a missing element, attribute or text looks the same at the end of a chain of lookups. The
 * finders give null where a step is missing, while the writers add what is missing and so need a
 * real parent. The views that the readers return point into the tree and go stale when that
 * attribute or text is changed or removed.
 */
#include "metadata/sidecar/xml_elements.h"

#include "metadata/number_text.h"
#include "runtime/ascii.h"

namespace k7z::sidecar {
namespace {

std::optional<std::string_view> optionalText(const char* text) {
  return text ? std::optional<std::string_view>(text) : std::nullopt;
}

}  // namespace

const TiXmlElement* findChild(const TiXmlNode* parent, const ElementPath& path) {
  // After the first missing step `parent` stays null through the remaining names. An empty path
  // gives the parent itself, or null if that is a document.
  for (const char* name : path)
    if (parent) parent = parent->FirstChildElement(name);
  return parent ? parent->ToElement() : nullptr;
}

TiXmlElement& findOrAddChild(TiXmlNode& parent, const ElementPath& path) {
  TiXmlNode* node = &parent;
  for (const char* name : path) {
    TiXmlNode* child = node->FirstChildElement(name);
    // InsertEndChild stores a copy and returns it, so the temporary may go and `node` still points
    // into the tree.
    node = child ? child : node->InsertEndChild(TiXmlElement(name));
  }
  return *node->ToElement();
}

std::vector<const TiXmlElement*> childrenOf(const TiXmlElement* parent, const char* name) {
  std::vector<const TiXmlElement*> children;
  for (auto* child = parent ? parent->FirstChildElement() : nullptr; child; child = child->NextSiblingElement())
    if (!name || child->ValueStr() == name) children.push_back(child);
  return children;
}

const TiXmlElement* findChildWith(const TiXmlElement* parent, const char* attribute, std::string_view value) {
  // An absent attribute is an empty optional, which differs from any value, even an empty one.
  for (const TiXmlElement* child : childrenOf(parent, nullptr))
    if (attributeOf(child, attribute) == value) return child;
  return nullptr;
}

TiXmlElement& findOrAddChildWith(TiXmlElement& parent, const char* newName, const char* attribute,
                                 const std::string& value) {
  if (const TiXmlElement* child = findChildWith(&parent, attribute, value)) return const_cast<TiXmlElement&>(*child);
  TiXmlElement& child = *parent.InsertEndChild(TiXmlElement(newName))->ToElement();
  child.SetAttribute(attribute, value.c_str());
  return child;
}

std::optional<std::string_view> attributeOf(const TiXmlElement* element, const char* name) {
  return optionalText(element ? element->Attribute(name) : nullptr);
}

std::optional<std::string_view> textOf(const TiXmlElement* element) {
  return optionalText(element ? element->GetText() : nullptr);
}

void setText(TiXmlElement& element, const std::string& text) {
  // Clear removes the children but leaves the attributes.
  element.Clear();
  element.InsertEndChild(TiXmlText(text));
}

std::optional<std::string_view> readValue(const TiXmlElement* parent, const ElementPath& path) {
  return attributeOf(findChild(parent, path), "value");
}

void writeTypedValue(TiXmlElement& parent, const ElementPath& path, const char* type, const std::string& value) {
  TiXmlElement& element = findOrAddChild(parent, path);
  element.SetAttribute("type", type);
  element.SetAttribute("value", value.c_str());
}

bool isTrue(std::string_view text) { return ascii::equalsIgnoringCase(text, "true"); }

std::string formatFloatC(float value) { return formatFixed(value, 5); }

}  // namespace k7z::sidecar
