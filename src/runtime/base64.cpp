/*
 * Converts between bytes and base64 text by shifting input into a bit accumulator and taking
 * groups off its top; bits already used simply shift out of the 32-bit word.
 */
#include "runtime/base64.h"

#include <cstdint>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string base64Encode(std::string_view text) {
  std::string encoded;
  uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : text.substr(0, text.find('\0'))) {
    bits = bits << 8 | static_cast<uint8_t>(c);
    for (bitCount += 8; bitCount >= 6; bitCount -= 6) encoded += kAlphabet[bits >> (bitCount - 6) & 63];
  }
  // Pads the leftover bits with zeros on the right: "A" leaves 01, which becomes 010000, giving
  // "QQ" and then "QQ==".
  if (bitCount > 0) encoded += kAlphabet[bits << (6 - bitCount) & 63];
  encoded.resize(roundUp(encoded.size(), 4), '=');
  return encoded;
}

std::string base64Decode(std::string_view encoded) {
  std::string text;
  uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : encoded.substr(0, encoded.find_first_not_of(kAlphabet))) {
    bits = bits << 6 | static_cast<uint32_t>(kAlphabet.find(c));
    // Leftover bits under a byte are dropped.
    for (bitCount += 6; bitCount >= 8; bitCount -= 8) text += static_cast<char>(bits >> (bitCount - 8) & 0xFF);
  }
  return text;
}

}  // namespace k7z
