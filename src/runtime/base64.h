// RFC 4648, with the standard alphabet and padding.
#pragma once

#include <string>
#include <string_view>

namespace k7z {

// A NUL ends the input.
std::string base64Encode(std::string_view text);
// Stops at the first character outside the alphabet, padding and white space included.
std::string base64Decode(std::string_view encoded);

}  // namespace k7z
