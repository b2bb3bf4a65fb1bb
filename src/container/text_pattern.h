#pragma once

#include <algorithm>
#include <string_view>

#include "runtime/ascii.h"

namespace k7z {

// Whether `text` begins as `pattern` says: 'A' stands for an upper-case letter, '9' for a digit, 'X' for either and
// '?' for anything. Other characters stand for themselves.
inline bool startsWithPattern(std::string_view text, std::string_view pattern) {
  const auto matches = [](char wanted, char c) {
    switch (wanted) {
      case 'A': return ascii::isUpper(c);
      case '9': return ascii::isDigit(c);
      case 'X': return ascii::isUpper(c) || ascii::isDigit(c);
      case '?': return true;
      default: return c == wanted;
    }
  };
  return text.size() >= pattern.size() && std::equal(pattern.begin(), pattern.end(), text.begin(), matches);
}

}  // namespace k7z
