/*
 * Whole-file reads and writes that throw on failure, and a scratch folder tied to an object's
 * lifetime. The text reader goes through the byte reader, and the byte writer through the text
 * writer.
 */
#include "support/test_data.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace k7z::test {

std::string testDataPath(std::string_view name) { return K7Z_TEST_DATA "/" + std::string(name); }

Bytes readFileBytes(const std::string& path) {
  Bytes bytes(std::filesystem::file_size(path));
  std::ifstream file(path, std::ios::binary);
  // A file that has become shorter than the size asked for above fails here too.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes)))
    throw std::runtime_error("cannot read " + path);
  return bytes;
}

std::string readFileText(const std::string& path) {
  const Bytes bytes = readFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

void writeFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
  writeFileText(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void writeFileText(const std::string& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary);
  // Without the flush, an error in writing buffered data would surface only in the destructor,
  // unnoticed.
  if (!file.write(text.data(), std::ssize(text)).flush()) throw std::runtime_error("cannot write " + path);
}

// mkdtemp replaces the X's in place, so path_ then holds the real name.
TempFolder::TempFolder() : path_(std::filesystem::temp_directory_path() / "k7z-XXXXXX") {
  if (!mkdtemp(path_.data())) throw std::runtime_error("cannot make " + path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace k7z::test
