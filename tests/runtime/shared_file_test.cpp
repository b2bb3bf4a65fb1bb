#include "runtime/shared_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "runtime/replace_file.h"
#include "support/test_data.h"

namespace k7z::test {
namespace {

namespace fs = std::filesystem;
using Found = SharedFileHold::Found;

// A name that anything has is left as it was, and no link is followed to make a file where it leads.
TEST(NewFiles, ANameThatAnythingHasIsNeverMadeAnew) {
  const TempFolder folder;
  writeFileText(folder / "file", "theirs");
  fs::create_symlink(folder / "unborn", folder / "dangling");
  fs::create_symlink(folder / "file", folder / "link");
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_directory(folder / "folder");
  for (const char* taken : {"file", "dangling", "link", "pipe", "folder"}) {
    const CreatedFile created = createFileOnDisk(folder / taken);
    EXPECT_FALSE(created.file) << taken;
    EXPECT_TRUE(created.nameTaken) << taken;
  }
  EXPECT_EQ(readFileText(folder / "file"), "theirs");
  EXPECT_EQ(fs::read_symlink(folder / "dangling"), folder / "unborn");
  EXPECT_FALSE(fs::exists(folder / "unborn"));
  EXPECT_TRUE(fs::is_fifo(folder / "pipe"));

  CreatedFile created = createFileOnDisk(folder / "new");
  ASSERT_TRUE(created.file);
  EXPECT_FALSE(created.nameTaken);
  EXPECT_TRUE(created.file.write(bytesOf("ours")));
  EXPECT_TRUE(created.file.close());
  EXPECT_EQ(readFileText(folder / "new"), "ours");
}

// A made file is removed only while its name gives it, no other copy holds it and nothing beside it may name it.
TEST(NewFiles, AMadeFileIsRemovedOnlyWhileNothingElseMayRelyOnIt) {
  const TempFolder folder;
  const std::string path = folder / "show.cube";
  const auto make = [&] {
    NewFileDetails details;
    EXPECT_EQ(writeNewFile(path, "text", &details), NewFile::OnDisk);
    return MadeFile{path, details.identity};
  };
  const auto unused = [] { return true; };

  MadeFile made = make();
  {
    SharedFileHold other;
    ASSERT_EQ(other.hold(path, "text"), Found::Held);
    EXPECT_FALSE(removeUnsharedFile(made, unused));
    EXPECT_FALSE(removeUnsharedFile(made, unused));  // The lock is another open's, whatever this one tried.
  }
  EXPECT_FALSE(removeUnsharedFile(made, [] { return false; }));
  EXPECT_EQ(readFileText(path), "text");

  // Another file of the same text under the name, or a link to the one that was made, is not the file made there.
  fs::remove(path);
  writeFileText(path, "text");
  EXPECT_FALSE(removeUnsharedFile(made, unused));
  fs::remove(path);
  made = make();
  fs::rename(path, folder / "moved");
  fs::create_symlink(folder / "moved", path);
  EXPECT_FALSE(removeUnsharedFile(made, unused));
  EXPECT_TRUE(fs::is_symlink(path));
  fs::remove(path);
  fs::remove(folder / "moved");

  made = make();
  EXPECT_TRUE(removeUnsharedFile(made, unused));
  EXPECT_FALSE(fs::exists(path));
}

TEST(NewFiles, AHoldIsTakenOnlyOfTheSameText) {
  const TempFolder folder;
  const std::string path = folder / "show.cube";
  SharedFileHold hold;
  EXPECT_EQ(hold.hold(path, "text"), Found::Missing);
  fs::create_symlink(folder / "unborn", path);
  EXPECT_EQ(hold.hold(path, "text"), Found::Missing);
  fs::remove(path);
  writeFileText(path, "other");
  EXPECT_EQ(hold.hold(path, "text"), Found::OtherText);
  writeFileText(path, "text and more");
  EXPECT_EQ(hold.hold(path, "text"), Found::OtherText);
  EXPECT_FALSE(hold.isHeld());
  writeFileText(path, "text");
  EXPECT_EQ(hold.hold(path, "text"), Found::Held);
  EXPECT_TRUE(hold.isHeld());
  hold.release();
  EXPECT_FALSE(hold.isHeld());
}

}  // namespace
}  // namespace k7z::test
