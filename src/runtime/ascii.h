// Character classes that, unlike those of <cctype>, do not depend on the host's locale.
#pragma once

#include <algorithm>
#include <string_view>

namespace k7z::ascii {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool isLetter(char c) { return toLower(c) >= 'a' && toLower(c) <= 'z'; }
constexpr bool isHexDigit(char c) { return isDigit(c) || (toLower(c) >= 'a' && toLower(c) <= 'f'); }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, toLower, toLower);
}

// What C would see of the text.
constexpr std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace k7z::ascii
