#pragma once

#include <string_view>

namespace k7z::sidecar {

inline constexpr int kMaxXmlDepth = 64;
inline constexpr int kMaxXmlAttributes = 256;  // of one element

// TinyXML recurses once for each level of nesting and compares each attribute with all before it, so a text must pass
// this before it is parsed. False when it exceeds either limit, and for the malformed markup with which a text could
// hide its depth from this check.
bool isSafeToParse(std::string_view text);

}  // namespace k7z::sidecar
