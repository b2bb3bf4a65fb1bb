/*
 * Exercises the file layer against a temporary folder and an in-memory host. Once installed, the
 * host is asked first, and the disk is used only if it declines a path; tests that never install
 * it work on the disk alone. Many checks make a call fail and then look at what it left behind:
 * the position, the text, the source file or the name on disk. The closing tests probe what a
 * folder holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/binary_file.h"
#include "runtime/paths.h"
#include "runtime/replace_file.h"
#include "runtime/text_file.h"
#include "support/memory_files.h"
#include "support/special_files.h"

namespace k7z::test {
namespace {

class Files : public testing::Test {
 protected:
  // The installed interface is a pointer to host_, so it must go before the members are destroyed;
  // the destructor body runs first.
  ~Files() override { removeIoInterface(); }

  TempFolder folder_;
  MemoryFiles host_;
};

TEST_F(Files, TheHostIsAskedFirstAndOnlyDecliningFallsBack) {
  writeFileText(folder_ / "disk", "on disk");
  host_.put("memory", bytesOf("held"));
  installIoInterface(&host_);
  // The host does not know this path, and its plain refusal is final even though the file is on
  // disk.
  EXPECT_FALSE(openFile(folder_ / "disk", IO_MODE_READ));

  host_.declineUnknownPaths = true;
  EXPECT_FALSE(openFileHostOnly(folder_ / "disk", IO_MODE_READ));
  EXPECT_TRUE(makeDirectory(folder_ / "new"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "new"));
  // Both handles are opened before the interface is removed, and each must go on reading from
  // where it was opened.
  const FileHandle disk = openFile(folder_ / "disk", IO_MODE_READ);
  FileHandle memory = openFile("memory", IO_MODE_READ);
  removeIoInterface();

  Bytes bytes(4);
  // Reads bytes 3 to 6 of the seven in "on disk"; from 4 the read would end at 8 and must fail.
  EXPECT_TRUE(disk.readAt(bytes, 3));
  EXPECT_EQ(bytes, bytesOf("disk"));
  EXPECT_FALSE(disk.readAt(bytes, 4));
  EXPECT_TRUE(memory.readAt(bytes, 0));
  EXPECT_EQ(bytes, bytesOf("held"));
  memory = {};
  EXPECT_EQ(host_.openFileCount(), 0u);
  EXPECT_FALSE(openFile(folder_.path(), IO_MODE_READ));
}

TEST_F(Files, AFullDiskIsReportedByTheWrite) {
  FileHandle file = openFile(folder_ / "file", IO_MODE_WRITE);
  ASSERT_TRUE(file);
  // Set after the opening, so the write itself has to report the failure, not a later close.
  const FileSizeLimit full(0);
  EXPECT_FALSE(file.write(bytesOf("x")));
}

// Each counts as no file, for reading and for writing, and is left as it was. Opening a pipe waits for its other end.
TEST_F(Files, ANameThatIsNotARegularFileIsNoFile) {
  makePipe(folder_ / "pipe");
  std::filesystem::create_symlink(folder_ / "pipe", folder_ / "link");
  std::filesystem::create_directory(folder_ / "folder");
  writeFileText(folder_ / "source", "source");
  const std::vector<std::string> pipes = {folder_ / "pipe"};

  for (const std::string& name : {folder_ / "pipe", folder_ / "link", folder_ / "folder", std::string("/dev/null")}) {
    // status() follows links, so for the link this is the type of the pipe behind it.
    const auto status = std::filesystem::status(name).type();
    EXPECT_TRUE(returnsWithoutWaiting(
        [&] {
          const FileHandle read = openFile(name, IO_MODE_READ);
          EXPECT_FALSE(read || read.existsButFailed()) << name;
          EXPECT_FALSE(fileExists(name)) << name;
          EXPECT_FALSE(openFile(name, IO_MODE_WRITE)) << name;
          EXPECT_FALSE(copyFile(folder_ / "source", name)) << name;
          EXPECT_FALSE(replaceFile(name, "new", "")) << name;
        },
        pipes))
        << name;
    EXPECT_EQ(std::filesystem::status(name).type(), status) << name;
  }
}

TEST_F(Files, AReleasedHandleComesBackAtItsPosition) {
  installIoInterface(&host_);
  BinaryFile file;
  ASSERT_TRUE(file.openForWriting("a"));
  file.releaseHandle();
  ASSERT_TRUE(file.append(bytesOf("abcd")));

  Bytes bytes(2);
  ASSERT_TRUE(file.openForReading("a"));
  ASSERT_TRUE(file.read(bytes));
  // Releasing closes the host's file but keeps the position: the next read opens it again and goes
  // on at 2, giving "cd".
  file.releaseHandle();
  EXPECT_EQ(host_.openFileCount(), 0u);
  ASSERT_TRUE(file.read(bytes));
  EXPECT_EQ(bytes, bytesOf("cd"));
  EXPECT_FALSE(file.seek(4));
}

// Small reads come from a window of the file that the handle keeps, and larger ones straight from the file. Either
// gives the file's own bytes at any offset, forward and back and from threads at once, and fails past the end.
TEST_F(Files, ReadsGiveTheFilesBytesWhereverTheyFall) {
  Bytes bytes(100000);
  // i * 7 alone repeats every 256 bytes; adding i / 251 makes byte 256 differ from byte 0 (1
  // against 0), so a read from the wrong place shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  writeFileBytes(folder_ / "file", bytes);
  const FileHandle file = openFile(folder_ / "file", IO_MODE_READ);
  ASSERT_TRUE(file);

  const auto readsWell = [&](size_t length, size_t offset) {
    Bytes read(length);
    // A read that ends exactly at byte 100000 succeeds and one byte more fails: 1 at 99999 is
    // within, 16 at 99990 is not.
    const bool within = offset + length <= bytes.size();
    return file.readAt(read, offset) == within &&
           (!within || std::equal(read.begin(), read.end(), bytes.begin() + static_cast<ptrdiff_t>(offset)));
  };
  for (const size_t length : {1, 16, 4095, 8192, 8193, 32768, 40000})
    for (const size_t offset : {0, 5, 4090, 32760, 32768, 30000, 4000, 99990, 100000 - 8192, 99999, 100000})
      EXPECT_TRUE(readsWell(length, offset)) << length << " at " << offset;

  std::vector<std::thread> threads;
  std::atomic<int> faults = 0;
  for (size_t thread = 0; thread < 4; ++thread)
    threads.emplace_back([&, thread] {
      // The threads share one handle and interleave their offsets, so a window moved by one while
      // another copies from it would give wrong bytes.
      for (size_t offset = thread * 997; offset < bytes.size(); offset += 1237) faults += !readsWell(24, offset);
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, 0);
}

TEST_F(Files, CopyingNeverHarmsTheSource) {
  Bytes bytes(150000);
  std::iota(bytes.begin(), bytes.end(), 0);
  writeFileBytes(folder_ / "a", bytes);
  writeFileText(folder_ / "empty", "");
  std::filesystem::create_symlink(folder_ / "a", folder_ / "link");

  // Copying onto the file itself, by name or through a link, must not open the target for writing
  // as usual: that would empty the source before it is read.
  for (const char* name : {"b", "a", "link"}) {
    EXPECT_TRUE(copyFile(folder_ / "a", folder_ / name));
    EXPECT_EQ(readFileBytes(folder_ / name), bytes);
  }
  EXPECT_FALSE(copyFile(folder_ / "empty", folder_ / "c"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "c"));
}

TEST_F(Files, LinesKeepTheirEndsAndALongOneStopsTheReading) {
  writeFileText(folder_ / "text", "ab\r\n\r\ncd");
  TextFile file;
  ASSERT_EQ(file.load(folder_ / "text"), TextFile::LoadResult::Loaded);
  // The line does not fit in 3, and the failed call consumes nothing: the next one returns it
  // whole, with the blank line's end attached.
  EXPECT_EQ(file.readLine(3), std::nullopt);
  EXPECT_EQ(file.readLine(10), "ab\r\n\r\n");
  EXPECT_EQ(file.readLine(10), "cd");
  EXPECT_EQ(file.readLine(10), std::nullopt);

  // One byte above 100 MiB, which is 104,857,600.
  std::filesystem::resize_file(folder_ / "text", 104'857'601);
  EXPECT_EQ(file.load(folder_ / "text"), TextFile::LoadResult::TooLarge);
  EXPECT_EQ(file.load(folder_ / "missing"), TextFile::LoadResult::Missing);
}

// A file that is there but cannot be read is no missing one.
TEST_F(Files, ATextThatCannotBeReadIsNotMissing) {
  host_.put("text", bytesOf("ab"));
  installIoInterface(&host_);
  TextFile file;
  // Reads are counted from zero, so this makes the next one fail and leaves later ones alone.
  host_.failingRead = host_.reads;
  EXPECT_EQ(file.load("text"), TextFile::LoadResult::Unreadable);
  host_.failingSize = host_.sizes;
  EXPECT_EQ(file.load("text"), TextFile::LoadResult::Unreadable);
  EXPECT_EQ(file.text(), "");
  EXPECT_EQ(file.load("text"), TextFile::LoadResult::Loaded);
  EXPECT_EQ(file.text(), "ab");
}

TEST_F(Files, PathsAndFolderProbe) {
  EXPECT_EQ(siblingPath("/x/clip.K7Z", "/y/side.xml"), "/x/side.xml");
  EXPECT_EQ(siblingPath("clip.K7Z", "side.xml"), "side.xml");

  // Neither counts: one has no extension, the other a longer one.
  writeFileText(folder_ / "K7Z", "");
  writeFileText(folder_ / "x.k7zz", "");
  EXPECT_EQ(folderHasK7Z(folder_.path()), 0);
  writeFileText(folder_ / "A001.k7z", "");
  EXPECT_EQ(folderHasK7Z(folder_.path()), 1);
  EXPECT_EQ(folderHasK7Z(folder_ / "missing"), -1);
  // Now the host, which holds nothing, answers in place of the disk.
  installIoInterface(&host_);
  EXPECT_EQ(folderHasK7Z(folder_.path()), 0);
}

// Whatever else a folder holds keeps a file that a clip there may name: a file of any name, the same one in other
// case too, a link, even one to nothing, or a folder.
TEST_F(Files, AFolderThatHoldsOtherThanOneName) {
  const std::string name = "show.cube";
  EXPECT_EQ(folderOnDiskHoldsOtherThan(folder_.path(), name), 0);
  writeFileText(folder_ / name, "");
  EXPECT_EQ(folderOnDiskHoldsOtherThan(folder_.path(), name), 0);
  EXPECT_EQ(folderOnDiskHoldsOtherThan(folder_ / "missing", name), -1);
  const std::pair<const char*, std::function<void(const std::string&)>> others[] = {
      {"grab", [](const std::string& path) { writeFileText(path, ""); }},
      {"SHOW.CUBE", [](const std::string& path) { writeFileText(path, ""); }},
      {".y.still", [](const std::string& path) { std::filesystem::create_symlink("nowhere", path); }},
      {"y.K7Z", [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const auto& [other, make] : others) {
    // A fresh folder each time, so that the one extra entry alone decides the answer.
    const TempFolder folder;
    writeFileText(folder / name, "");
    make(folder / other);
    EXPECT_EQ(folderOnDiskHoldsOtherThan(folder.path(), name), 1) << other;
  }
}

}  // namespace
}  // namespace k7z::test
