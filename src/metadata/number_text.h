// Numbers as text, the same in every locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace k7z {

// As printf's "%.*f".
std::string formatFixed(float value, int decimals);
// As printf's "%g".
std::string formatGeneral(float value);
// As printf's "%02X".
std::string formatHexByte(uint8_t value);

// These skip leading white space and read the longest number that follows; a text without one gives 0.
// Integers saturate. A negative number read as unsigned wraps, as it does in C.
int32_t parseLeadingInt(std::string_view text);
uint64_t parseLeadingUnsigned(std::string_view text);
float parseLeadingFloat(std::string_view text);

// Reads a finite number and removes it from the front of the text.
std::optional<float> takeFloat(std::string_view& text);

}  // namespace k7z
