#pragma once

#include <algorithm>
#include <string_view>

namespace k7z {

// Whether `text` begins as `pattern` says: 'A' stands for an upper-case letter, '9' for a digit, 'X' for either and
// '?' for anything. Other characters stand for themselves.
inline bool startsWithPattern(std::string_view text, std::string_view pattern) {
  const auto matches = [](char wanted, char c) {
    const bool letter = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    switch (wanted) {
      case 'A': return letter;
      case '9': return digit;
      case 'X': return letter || digit;
      case '?': return true;
      default: return c == wanted;
    }
  };
  return text.size() >= pattern.size() && std::equal(pattern.begin(), pattern.end(), text.begin(), matches);
}

}  // namespace k7z
