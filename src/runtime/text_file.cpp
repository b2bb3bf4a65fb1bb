/*
 * Keeps a whole file in memory and deals it out line by line. Both `load` overloads start again at
 * the first line, and the views that `text` and `readLine` return point into `text_`, so the next
 * load ends their use.
 */
#include "runtime/text_file.h"

#include <algorithm>

#include "runtime/file_io.h"

namespace k7z {

TextFile::LoadResult TextFile::load(const std::string& path) { return load(openToRead(path)); }

TextFile::LoadResult TextFile::load(const FileHandle& handle) {
  cursor_ = 0;
  WholeFile file = readWholeFile(handle, kMaxSize);
  text_ = std::move(file.bytes);
  name_ = std::move(file.name);
  return file.state;
}

std::optional<std::string_view> TextFile::readLine(size_t capacity) {
  if (capacity < 2 || cursor_ == text_.size()) return std::nullopt;
  constexpr std::string_view kLineEnds = "\r\n";
  const size_t limit = capacity - 1;
  const std::string_view window = text().substr(cursor_, limit);
  // By character: find_first_of would search the set of line ends once for each character of the text.
  const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
  const size_t textLength = static_cast<size_t>(std::ranges::find_if(window, isLineEnd) - window.begin());
  // The cursor stays put, so later calls with this capacity fail too: 5 takes "abc\n" but not
  // "abcd".
  if (textLength == limit) return std::nullopt;

  const std::string_view line = window.substr(0, window.find_first_not_of(kLineEnds, textLength));
  cursor_ += line.size();
  return line;
}

}  // namespace k7z
