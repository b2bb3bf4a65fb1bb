#include "runtime/replace_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "runtime/file_io.h"
#include "support/memory_files.h"

namespace k7z::test {
namespace {

namespace fs = std::filesystem;

// Makes writes fail midway, as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &before_);
    const rlimit limit{bytes, before_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  void (*handler_)(int);
  rlimit before_{};
};

// Permissions do not bind the superuser.
class OrdinaryUser {
 public:
  OrdinaryUser() { EXPECT_TRUE(user_ != 0 || seteuid(65534) == 0); }
  ~OrdinaryUser() { EXPECT_EQ(seteuid(user_), 0); }

 private:
  uid_t user_ = geteuid();
};

class ReplaceFile : public testing::Test {
 protected:
  ReplaceFile() { writeFileText(path_, "old"); }
  ~ReplaceFile() override { removeIoInterface(); }

  auto fileCount() const { return std::distance(fs::directory_iterator(folder_.path()), {}); }
  bool replaceOnFullDisk(const std::string& previous) const {
    const FileSizeLimit limit(5);
    return replaceFile(path_, "far too long", previous);
  }

  OrdinaryUser user_;
  TempFolder folder_;
  std::string path_ = folder_ / "file";
};

TEST_F(ReplaceFile, AFailedWriteLeavesTheOldFileAndNothingElse) {
  // Too long to be written back, so it survives only if it is never opened for writing.
  writeFileText(path_, "long and old");
  EXPECT_FALSE(replaceOnFullDisk("long and old"));
  EXPECT_EQ(readFileText(path_), "long and old");
  EXPECT_EQ(fileCount(), 1);
}

TEST_F(ReplaceFile, KeepsTheModeAndEveryLink) {
  fs::permissions(path_, fs::perms(0664));
  fs::create_symlink("file", folder_ / "link");
  EXPECT_TRUE(replaceFile(folder_ / "link", "new", "old"));
  EXPECT_EQ(readFileText(path_), "new");
  EXPECT_EQ(fs::status(path_).permissions(), fs::perms(0664));

  fs::create_hard_link(path_, folder_ / "twin");
  EXPECT_TRUE(replaceFile(path_, "newer", "new"));
  EXPECT_EQ(readFileText(folder_ / "twin"), "newer");

  fs::create_symlink(folder_ / "unborn", folder_ / "dangling");
  EXPECT_TRUE(replaceFile(folder_ / "dangling", "born", ""));
  EXPECT_EQ(readFileText(folder_ / "unborn"), "born");
  EXPECT_EQ(fileCount(), 5);
}

TEST_F(ReplaceFile, WritesInPlaceInAReadOnlyFolder) {
  fs::permissions(folder_.path(), fs::perms(0500));
  EXPECT_FALSE(replaceOnFullDisk("old"));
  EXPECT_EQ(readFileText(path_), "old");
  EXPECT_TRUE(replaceFile(path_, "new", "old"));
  EXPECT_EQ(readFileText(path_), "new");
  fs::permissions(folder_.path(), fs::perms(0700));
}

TEST_F(ReplaceFile, RefusesAFileThatWasNotReadOrIsReadOnly) {
  EXPECT_FALSE(replaceFile(path_, "new", ""));
  fs::permissions(path_, fs::perms(0444));
  EXPECT_FALSE(replaceFile(path_, "new", "old"));
  EXPECT_EQ(readFileText(path_), "old");
}

// A copy that a host was given, beside a file on disk that is now whole with the new text or the old, would stand in
// for the file once it went.
TEST_F(ReplaceFile, NoCopyIsLeftBesideAWholeFile) {
  const std::string copy = path_ + kReplacementSuffix;
  writeFileText(copy, "older");
  EXPECT_FALSE(replaceOnFullDisk("old"));
  EXPECT_EQ(readFileText(path_), "old");
  EXPECT_FALSE(fs::exists(copy));

  writeFileText(copy, "older");
  fs::permissions(folder_.path(), fs::perms(0500));
  EXPECT_TRUE(replaceFile(path_, "new", "old"));
  EXPECT_EQ(readFileText(copy), "");
  fs::permissions(folder_.path(), fs::perms(0700));

  // A refused save writes nothing.
  writeFileText(copy, "older");
  fs::permissions(path_, fs::perms(0444));
  EXPECT_FALSE(replaceFile(path_, "newer", "new"));
  EXPECT_EQ(readFileText(copy), "older");
}

// A new file never takes the place of anything of its name, such as a file that appeared after the caller looked; and
// one that could not be written leaves nothing.
TEST_F(ReplaceFile, ANewFileReplacesNothing) {
  fs::create_symlink(folder_ / "unborn", folder_ / "dangling");
  fs::create_directory(folder_ / "folder");
  for (const char* taken : {"file", "dangling", "folder"})
    EXPECT_EQ(writeNewFile(folder_ / taken, "new"), NewFile::NotWritten) << taken;
  EXPECT_EQ(readFileText(path_), "old");
  EXPECT_FALSE(fs::exists(folder_ / "unborn"));
  {
    const FileSizeLimit limit(2);
    EXPECT_EQ(writeNewFile(folder_ / "new", "new"), NewFile::NotWritten);
  }
  EXPECT_EQ(fileCount(), 3);
  EXPECT_EQ(writeNewFile(folder_ / "new", "new"), NewFile::OnDisk);
  EXPECT_EQ(readFileText(folder_ / "new"), "new");
  EXPECT_EQ(fileCount(), 4);
}

TEST_F(ReplaceFile, TheDiskIsTouchedOnlyIfTheHostDeclines) {
  MemoryFiles host;
  installIoInterface(&host);
  host.declineUnknownPaths = true;
  EXPECT_TRUE(replaceFile(path_, "disk", "old"));
  host.declineUnknownPaths = false;
  EXPECT_TRUE(replaceFile(path_, "host", ""));
  EXPECT_EQ(readFileText(path_), "disk");
  EXPECT_EQ(host.get(path_), bytesOf("host"));
}

TEST_F(ReplaceFile, AHostIsGivenAWholeCopyBeforeTheFileIsCut) {
  MemoryFiles host;
  installIoInterface(&host);
  host.put(path_, bytesOf("old"));
  const std::string copy = path_ + kReplacementSuffix;
  host.failingWrite = host.writes + 1;
  host.laterWritesFail = true;
  EXPECT_FALSE(replaceFile(path_, "new", "old"));
  EXPECT_EQ(host.sizeOf(path_), 0u);
  EXPECT_EQ(host.get(copy), bytesOf("new"));

  host.failingWrite = std::nullopt;
  EXPECT_TRUE(replaceFile(path_, "newer", ""));
  EXPECT_EQ(host.get(path_), bytesOf("newer"));
  EXPECT_EQ(host.sizeOf(copy), 0u);

  // One that will not take the copy can only have the file written in place.
  const std::string other = folder_ / "other";
  host.put(other, bytesOf("old"));
  host.declineUnknownPaths = true;
  EXPECT_FALSE(replaceFile(other, "new", "old"));
  EXPECT_EQ(host.get(other), bytesOf("old"));
  EXPECT_EQ(fileCount(), 1);
}

TEST_F(ReplaceFile, AHostsCopyIsEmptiedOnlyOnceTheFileIsWhole) {
  MemoryFiles host;
  installIoInterface(&host);
  const std::string copy = path_ + kReplacementSuffix;
  host.put(path_, bytesOf("ol"));
  host.put(copy, bytesOf("old"));
  // The copy is the only whole text: it is neither written over nor emptied while the file is not whole.
  host.failingWrite = host.writes;
  host.laterWritesFail = true;
  EXPECT_FALSE(replaceFile(path_, "new", "old", PreviousText::InCopy));
  EXPECT_EQ(host.get(copy), bytesOf("old"));
  host.laterWritesFail = false;

  // Written back after a failure, the file is whole again, and the copy would only be taken for it if it went.
  for (const PreviousText source : {PreviousText::InCopy, PreviousText::InFile}) {
    host.put(copy, bytesOf("old"));
    host.failingWrite = host.writes + (source == PreviousText::InCopy ? 0 : 1);
    EXPECT_FALSE(replaceFile(path_, "new", "old", source));
    EXPECT_EQ(host.get(path_), bytesOf("old"));
    EXPECT_EQ(host.sizeOf(copy), 0u);
  }
  host.put(copy, bytesOf("old"));
  EXPECT_TRUE(replaceFile(path_, "new", "old", PreviousText::InCopy));
  EXPECT_EQ(host.get(path_), bytesOf("new"));
  EXPECT_EQ(host.sizeOf(copy), 0u);
}

}  // namespace
}  // namespace k7z::test
