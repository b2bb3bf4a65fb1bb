#pragma once

#include <string_view>

namespace k7z::sidecar {

inline constexpr int kMaxXmlDepth = 64;

// TinyXML recurses once for each level of nesting, so a text must pass this before it is parsed. False when elements
// nest deeper than kMaxXmlDepth, and for the malformed markup with which a text could hide its depth from this check.
bool isSafeToParse(std::string_view text);

}  // namespace k7z::sidecar
