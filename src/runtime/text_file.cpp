#include "runtime/text_file.h"

#include <algorithm>

#include "runtime/file_io.h"

namespace k7z {

TextFile::LoadResult TextFile::load(const std::string& path) {
  text_.clear();
  cursor_ = 0;
  const FileHandle file = openFile(path, IO_MODE_READ);
  if (!file) return file.existsButFailed() ? LoadResult::Unreadable : LoadResult::Missing;
  const std::optional<uint64_t> size = file.size();
  if (!size) return LoadResult::Unreadable;
  if (*size > kMaxSize) return LoadResult::TooLarge;

  std::string text(*size, '\0');
  if (!file.readAt({reinterpret_cast<uint8_t*>(text.data()), text.size()}, 0)) return LoadResult::Unreadable;
  text_ = std::move(text);
  return LoadResult::Loaded;
}

std::optional<std::string_view> TextFile::readLine(size_t capacity) {
  if (capacity < 2 || cursor_ == text_.size()) return std::nullopt;
  constexpr std::string_view kLineEnds = "\r\n";
  const size_t limit = capacity - 1;
  const std::string_view window = text().substr(cursor_, limit);
  const size_t textLength = std::min(window.find_first_of(kLineEnds), window.size());
  if (textLength == limit) return std::nullopt;

  const std::string_view line = window.substr(0, window.find_first_not_of(kLineEnds, textLength));
  cursor_ += line.size();
  return line;
}

}  // namespace k7z
