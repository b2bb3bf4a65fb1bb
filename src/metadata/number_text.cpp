/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale. The readers first let takeSign strip white space and a sign, then parse the bare digits
 * and put the sign back. takeFloat shortens the caller's view, so a list of numbers is read by
 * calling it again and again.
 */
#include "metadata/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace k7z {
namespace {

std::string format(float value, std::chars_format style, int precision) {
  char text[64];  // the largest float has 39 digits before the point
  return {text, std::to_chars(text, text + sizeof text, value, style, precision).ptr};
}

// Removes white space and a sign from the front; answers whether the sign was a minus.
bool takeSign(std::string_view& text) {
  // In a text of white space alone the search gives npos, which std::min turns into the whole
  // length.
  text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return negative;
}

// Text without digits leaves the 0 in place. A second sign is no digit, so "--5" gives 0.
uint64_t parseMagnitude(std::string_view digits) {
  uint64_t value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return result.ec == std::errc::result_out_of_range ? std::numeric_limits<uint64_t>::max() : value;
}

}  // namespace

std::string formatFixed(float value, int decimals) { return format(value, std::chars_format::fixed, decimals); }

std::string formatGeneral(float value) { return format(value, std::chars_format::general, 6); }

std::string formatHexByte(uint8_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 15]};
}

int32_t parseLeadingInt(std::string_view text) {
  const bool negative = takeSign(text);
  // The negative side reaches one further: "-3000000000" is cut to 2147483648 and gives
  // -2147483648.
  const uint64_t limit = uint64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
  const auto magnitude = static_cast<int64_t>(std::min(parseMagnitude(text), limit));
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

uint64_t parseLeadingUnsigned(std::string_view text) {
  const bool negative = takeSign(text);
  return negative ? 0 - parseMagnitude(text) : parseMagnitude(text);
}

float parseLeadingFloat(std::string_view text) { return takeFloat(text).value_or(0.0f); }

std::optional<float> takeFloat(std::string_view& text) {
  const bool negative = takeSign(text);
  double magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // from_chars accepts a minus itself, so signbit catches the second one in "--1". White space and
  // a sign are gone from the text even when this fails.
  if (error != std::errc() || !std::isfinite(magnitude) || std::signbit(magnitude)) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  // 1e39 fits a double but no float, and becomes the largest float.
  const auto value = static_cast<float>(std::min<double>(magnitude, std::numeric_limits<float>::max()));
  return negative ? -value : value;
}

}  // namespace k7z
