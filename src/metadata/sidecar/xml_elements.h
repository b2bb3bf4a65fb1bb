// Finding and making elements. The finders accept a null parent, so that lookups can be chained.
#pragma once

#include <tinyxml.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k7z::sidecar {

// The names of an element and its ancestors, outermost first.
using ElementPath = std::vector<const char*>;

const TiXmlElement* findChild(const TiXmlNode* parent, const ElementPath& path);
TiXmlElement& findOrAddChild(TiXmlNode& parent, const ElementPath& path);

// The child elements of that name, or of any name when it is null.
std::vector<const TiXmlElement*> childrenOf(const TiXmlElement* parent, const char* name);

// The first child element, whatever its name, whose attribute has that value.
const TiXmlElement* findChildWith(const TiXmlElement* parent, const char* attribute, std::string_view value);
TiXmlElement& findOrAddChildWith(TiXmlElement& parent, const char* newName, const char* attribute,
                                 const std::string& value);

std::optional<std::string_view> attributeOf(const TiXmlElement* element, const char* name);
// The text that the element begins with.
std::optional<std::string_view> textOf(const TiXmlElement* element);
// Replaces all of the element's children.
void setText(TiXmlElement& element, const std::string& text);

// A setting is an element of the form <name type="float" value="1.00000"/>. Readers ignore the type.
std::optional<std::string_view> readValue(const TiXmlElement* parent, const ElementPath& path);
void writeTypedValue(TiXmlElement& parent, const ElementPath& path, const char* type, const std::string& value);

// "true" in any letter case.
bool isTrue(std::string_view text);
// With five decimals.
std::string formatFloatC(float value);

}  // namespace k7z::sidecar
