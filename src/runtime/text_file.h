#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/file_io.h"

namespace k7z {

// A whole text file in memory, with a line cursor.
class TextFile {
 public:
  static constexpr size_t kMaxSize = size_t{100} << 20;

  using LoadResult = FileState;

  // Leaves the text empty unless the file is loaded.
  [[nodiscard]] LoadResult load(const std::string& path);
  // The same for a file that openToRead gave, or for none that it gave.
  [[nodiscard]] LoadResult load(const FileHandle& file);

  std::string_view text() const { return text_; }
  // Of a file that was loaded: FileHandle::name.
  const std::string& name() const { return name_; }

  // The next line with its whole run of CR and LF characters, as far as `capacity` - 1 characters hold it.
  // Nothing at the end of the file, and nothing from then on if a line's own text does not leave room for a line end.
  std::optional<std::string_view> readLine(size_t capacity);

 private:
  std::string text_;
  std::string name_;
  size_t cursor_ = 0;
};

}  // namespace k7z
