/*
 * Reads and rebuilds comma-separated text records held in raw bytes. One path scans a block, skips
 * whatever does not look like the start of a record and copies out the pairs of each well-formed
 * one. The other splits a buffer into records, builds each anew with a computed length and
 * checksum, and writes back only when every step has succeeded. Both work on views into the
 * caller's bytes, which must stay unchanged until the results have been copied.
 */
#include "metadata/external_text.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "metadata/number_text.h"
#include "runtime/ascii.h"

namespace k7z {
namespace {

constexpr size_t kChecksumFieldLength = 4;  // "0x" and two digits
constexpr size_t kMinRecordLength = 11;     // "11A,1,0x00\r"

std::string_view asText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isValueCharacter(char c) {
  return ascii::isDigit(c) || ascii::isLetter(c) || c == '-' || c == '.' || c == ':' || c == ';';
}

bool startsWithChecksumField(std::string_view text) {
  return text.size() >= kChecksumFieldLength && text.starts_with("0x") && ascii::isHexDigit(text[2]) &&
         ascii::isHexDigit(text[3]);
}

// Removes the leading characters that pass the test, and answers them.
std::string_view takeWhile(std::string_view& text, bool (*test)(char)) {
  const std::string_view run(text.begin(), std::ranges::find_if_not(text, test));
  text.remove_prefix(run.size());
  return run;
}

// Advances to the first name of the next record: it follows two digits or more and ends in a comma.
bool skipToFirstName(std::string_view& text) {
  size_t start = 0, digits = 0, letters = 0;
  const auto restartAt = [&](size_t position) {
    start = position;
    digits = letters = 0;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The checksum field is skipped whole, or its digits would run into the next record's length:
    // in "0x3221POS," the name is found after 21.
    if (startsWithChecksumField(text.substr(i))) {
      i += kChecksumFieldLength - 1;
      restartAt(i + 1);
    } else if (c == ',' && digits >= 2 && letters >= 1) {
      text.remove_prefix(start + digits);
      return true;
    } else if (ascii::isDigit(c) && letters == 0) {
      ++digits;
    } else if (ascii::isDigit(c)) {
      restartAt(i);
    } else if (isValueCharacter(c) && digits > 0) {
      ++letters;
    } else {
      restartAt(i + 1);
    }
  }
  return false;
}

// Removes a name or a value and its comma.
bool takeField(std::string_view& text, bool (*isFieldCharacter)(char)) {
  if (takeWhile(text, isFieldCharacter).empty() || !text.starts_with(',')) return false;
  text.remove_prefix(1);
  return true;
}

// Removes the pairs and the checksum field, or as much of them as is well-formed.
std::optional<std::string_view> takePairs(std::string_view& text) {
  const std::string_view record = text;
  do {
    // On failure the text stays advanced, so the next search resumes where parsing stopped and not
    // at the same record.
    if (!takeField(text, ascii::isLetter) || !takeField(text, isValueCharacter)) return std::nullopt;
  } while (!startsWithChecksumField(text));
  // For "POS,1.5,ROT,2,0x32" the loop has taken 14 characters; the last is the comma before the
  // checksum, so 13 remain.
  const std::string_view pairs = record.substr(0, record.size() - text.size() - 1);
  text.remove_prefix(kChecksumFieldLength);
  return pairs;
}

// Just past the end of the first record; nothing when its checksum field leaves that in doubt.
std::optional<size_t> findExternalTextRecordEnd(std::string_view text) {
  const size_t field = text.find("0x");
  // Without a complete checksum field the rest of the text counts as one record.
  if (field == text.npos || field == 0 || field + 3 >= text.size()) return text.size();
  const auto endsRecord = [&](size_t i) { return i < text.size() && (text[i] == '\r' || text[i] == '\0'); };
  // Two checksum digits and then the terminator, the regular form.
  if (endsRecord(field + 4) && !endsRecord(field + 3)) return field + 5;
  // Either a single digit with its terminator, as in "0x5\r", or a second character that cannot
  // begin the next record's length. A decimal digit there could belong to either, as in
  // "0x521POS", so that case is given up.
  if (!ascii::isDigit(text[field + 3])) return field + 4;
  return std::nullopt;
}

std::optional<std::string> rewriteRecord(std::string_view record) {
  const size_t comma = record.find(','), field = record.find("0x");
  if (field == record.npos || comma > field) return std::nullopt;
  std::string_view head = record.substr(0, comma);
  if (takeWhile(head, ascii::isDigit).empty()) return std::nullopt;

  std::string pairs(takeWhile(head, [](char c) { return c > ',' && static_cast<uint8_t>(c) < 0x80; }));
  pairs += record.substr(comma, field - comma);
  // Two length digits, the pairs with their last comma, the checksum field and the carriage
  // return: "POS,1.5,ROT,2," has 14 characters and gives 21. The range check keeps the length at
  // two digits.
  const size_t length = 2 + pairs.size() + kChecksumFieldLength + 1;
  if (length < 10 || length > 99) return std::nullopt;

  const std::string text = std::to_string(length) + pairs;
  uint8_t checksum = 0;
  // Stops one short, since the comma before the checksum is not part of it.
  for (size_t i = 0; i + 1 < text.size(); ++i) checksum ^= static_cast<uint8_t>(text[i]);
  return text + "0x" + formatHexByte(checksum) + "\r";
}

std::optional<std::string> rewriteRecords(std::string_view text) {
  std::string rewritten;
  while (text.size() >= kMinRecordLength) {
    const std::optional<size_t> end = findExternalTextRecordEnd(text);
    if (!end) return std::nullopt;
    // A remainder too short for a record is dropped, here and by the loop condition, and what was
    // rewritten so far stands.
    if (*end < kMinRecordLength) break;
    const std::optional<std::string> record = rewriteRecord(text.substr(0, *end));
    if (!record) return std::nullopt;
    rewritten += *record;
    text.remove_prefix(*end);
  }
  return rewritten;
}

}  // namespace

std::vector<std::string> compactExternalTextRecords(std::span<const uint8_t> block) {
  std::vector<std::string> texts;
  for (std::string_view text = asText(block); skipToFirstName(text);)
    if (const auto pairs = takePairs(text)) texts.emplace_back(*pairs);
  return texts;
}

size_t refreshExternalTextChecksums(std::span<uint8_t> buffer, size_t length) {
  if (length > buffer.size()) return length;
  // The result is built in a string of its own because the records are views into the buffer that
  // is about to be overwritten.
  const std::optional<std::string> rewritten = rewriteRecords(asText(buffer.first(length)));
  if (!rewritten || rewritten->size() > buffer.size()) return length;
  std::ranges::copy(*rewritten, buffer.begin());
  return rewritten->size();
}

}  // namespace k7z
