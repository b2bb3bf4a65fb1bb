#include "metadata/sidecar/xml_nesting.h"

#include <algorithm>
#include <cstdint>

#include "runtime/ascii.h"

namespace k7z::sidecar {
namespace {

constexpr size_t npos = std::string_view::npos;

// TinyXML takes all the bytes that a UTF-8 lead byte announces, even markup and the end of the text.
bool swallowsMarkup(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0xC2 || lead > 0xF4) return false;
  const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.size() < length || text.substr(0, length).find_first_of("<>\"'") != npos;
}

// It also takes all from "&#" to the next semicolon as one character.
bool isBrokenCharacterReference(std::string_view text) {
  if (!text.starts_with("&#")) return false;
  const size_t end = text.find_first_not_of("x0123456789abcdefABCDEF", 2);
  return end == npos || text[end] != ';';
}

// For character data and tags; comments and CDATA sections are read byte by byte.
bool hasPlainCharacters(std::string_view text) {
  for (; !text.empty(); text.remove_prefix(1))
    if (swallowsMarkup(text) || isBrokenCharacterReference(text)) return false;
  return true;
}

// The lengths of the kinds of markup at the front of a text; npos when it does not end or is malformed.

size_t lengthThrough(std::string_view text, size_t start, std::string_view terminator) {
  const size_t position = text.find(terminator, start);
  return position == npos ? npos : position + terminator.size();
}

size_t tagLength(std::string_view text, std::string_view forbiddenInValues) {
  char quote = '\0';
  int attributes = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != '\0') {
      if (forbiddenInValues.find(c) != npos) return npos;
      if (c == quote) quote = '\0';
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '=') {
      if (++attributes > kMaxXmlAttributes) return npos;
    } else if (c == '>') {
      return hasPlainCharacters(text.substr(0, i + 1)) ? i + 1 : npos;
    }
  }
  return npos;
}

bool startsElement(std::string_view text) {
  return text.size() > 1 && (ascii::isLetter(text[1]) || text[1] == '_' || static_cast<uint8_t>(text[1]) >= 127);
}

size_t markupLength(std::string_view text) {
  if (startsElement(text)) return tagLength(text, "");
  if (text.starts_with("<!--")) return lengthThrough(text, 4, "-->");
  if (text.starts_with("<![CDATA[")) return lengthThrough(text, 9, "]]>");
  // In a declaration, TinyXML heeds the quotes of only those attributes that it knows.
  if (ascii::equalsIgnoringCase(text.substr(0, 5), "<?xml")) return tagLength(text, "=>");
  return lengthThrough(text, 1, ">");
}

}  // namespace

bool isSafeToParse(std::string_view text) {
  for (int depth = 0;;) {
    const size_t start = text.find('<');
    if (!hasPlainCharacters(text.substr(0, start))) return false;
    if (start == npos) return true;
    text.remove_prefix(start);

    const size_t length = markupLength(text);
    if (length == npos) return false;
    if (startsElement(text)) {
      if (depth == kMaxXmlDepth) return false;
      if (text[length - 2] != '/') ++depth;
    } else if (text.starts_with("</")) {
      depth = std::max(depth - 1, 0);
    }
    text.remove_prefix(length);
  }
}

}  // namespace k7z::sidecar
