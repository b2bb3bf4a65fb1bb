#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "movie/index/mdat_box.h"
#include "movie/index/movie_file.h"
#include "runtime/file_io.h"
#include "runtime/numbers.h"
#include "support/memory_files.h"
#include "support/movie/iso_boxes.h"

namespace k7z::test {

using namespace movie;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Serves files from memory through the host's interface, and real ones by standard I/O.
class MovieTest : public ::testing::Test {
 protected:
  static constexpr const char* kPath = "memory/clip.mov";

  MovieTest() {
    files.declineUnknownPaths = true;
    installIoInterface(&files);
    file.emplace();
  }
  ~MovieTest() override { removeIoInterface(); }

  bool parseFile(const Bytes& bytes) {
    files.put(kPath, bytes);
    return file->open(kPath) && file->parseTopLevel();
  }

  // The box that `bytes` start with, as a T; null if it is damaged.
  template <typename T>
  std::unique_ptr<T> parseAs(const Bytes& bytes) {
    files.put(kPath, bytes);
    EXPECT_TRUE(file->open(kPath));
    const std::optional<BoxHeader> header = readBoxHeader(file->source());
    auto parsed = std::make_unique<T>();
    return header && parsed->parse(*header, file->source()) ? std::move(parsed) : nullptr;
  }

  MemoryFiles files;
  std::optional<MovieFile> file;
};

// The types of some boxes, such as "mvhd trak".
inline std::string typesOf(const std::vector<std::unique_ptr<Box>>& boxes) {
  std::string types;
  for (const auto& child : boxes) {
    if (!types.empty()) types += ' ';
    for (const uint8_t letter : u32s({child->type})) types += static_cast<char>(letter);
  }
  return types;
}

}  // namespace k7z::test
