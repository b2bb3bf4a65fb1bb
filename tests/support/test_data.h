// Files for tests: committed vectors, and scratch folders.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace k7z::test {

using Bytes = std::vector<uint8_t>;

// The path of a file under tests/data/.
std::string testDataPath(std::string_view name);

// These throw std::runtime_error on failure.
Bytes readFileBytes(const std::string& path);
std::string readFileText(const std::string& path);
void writeFileBytes(const std::string& path, std::span<const uint8_t> bytes);
void writeFileText(const std::string& path, std::string_view text);

inline Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// A new, empty folder that is removed with the object.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace k7z::test
