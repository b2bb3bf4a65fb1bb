#include "color/lut/cube_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "runtime/file_io.h"
#include "runtime/text_file.h"

namespace k7z {
namespace {

constexpr std::string_view kSizeKeyword = "LUT_3D_SIZE";
constexpr std::string_view kWhitespace = " \t\r\n\v\f";
constexpr size_t kLongestLine = 511;

// One of kWhitespace, which are ' ' and the controls from '\t' to '\r'. find_first_not_of would search that set once
// for each character.
bool isWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void skipWhitespace(std::string_view& text) {
  text.remove_prefix(static_cast<size_t>(std::ranges::find_if_not(text, isWhitespace) - text.begin()));
}

bool takeKeyword(std::string_view& text, std::string_view keyword) {
  skipWhitespace(text);
  if (!text.starts_with(keyword) || text.substr(0, text.find_first_of(kWhitespace)) != keyword) return false;
  text.remove_prefix(keyword.size());
  return true;
}

// Nothing if `text` does not start with a number. One that T cannot hold comes back as T's largest.
template <typename T>
std::optional<T> takeNumber(std::string_view& text) {
  skipWhitespace(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  T value = std::numeric_limits<T>::max();
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::invalid_argument) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return value;
}

// Read as doubles, so that a value too small for a float is 0 and not an error.
std::optional<Vec3d> takeRow(std::string_view text) {
  Vec3d row;
  for (double& value : row) {
    const std::optional<double> number = takeNumber<double>(text);
    if (!number) return std::nullopt;
    value = *number;
  }
  return row;
}

bool fitsFloat(double value) { return std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max()); }

void appendRow(std::string& text, const Vec3& row) {
  char digits[64];  // The largest float has 39 before the point.
  for (const float value : row) {
    text.append(digits,
                std::to_chars(digits, std::end(digits), static_cast<double>(value), std::chars_format::fixed, 6).ptr);
    text += ' ';
  }
  text.back() = '\n';
}

}  // namespace

std::optional<Lut3D> parseCubeFile(TextFile& file) {
  std::optional<Lut3D> table;
  size_t rowCount = 0;
  while (std::optional<std::string_view> line = file.readLine(kLongestLine + 2)) {
    if (takeKeyword(*line, kSizeKeyword)) {
      const int edge = takeNumber<int>(*line).value_or(0);
      if (table || edge < kMinLutEdge || edge > kMaxLutEdge) return std::nullopt;
      table.emplace(edge);
    } else if (const std::optional<Vec3d> row = table ? takeRow(*line) : std::nullopt) {
      if (rowCount == table->entries().size() || !std::ranges::all_of(*row, fitsFloat)) return std::nullopt;
      table->entries()[rowCount++].color = Vec3(*row);
    }
  }
  if (table && rowCount != table->entries().size()) return std::nullopt;
  return table;
}

bool writeCubeFile(const std::string& path, std::string_view preamble, const Lut3D& table) {
  std::string text(preamble);
  text.append(kSizeKeyword).append(" " + std::to_string(table.edge()) + "\n");
  for (const Lut3D::Entry& entry : table.entries()) appendRow(text, entry.color);

  // Not through the host's file interface, which could not remove a partial file.
  FileHandle file = openFileStandardOnly(path, IO_MODE_WRITE);
  if (!file) return false;
  const bool written = file.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  const bool closed = file.close();
  if (!written || !closed) std::remove(path.c_str());
  return written && closed;
}

}  // namespace k7z
