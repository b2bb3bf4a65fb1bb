/*
 * Checks a reader that fetches a file one window at a time and hands out pointers to the bytes
 * asked for. The fixture puts a known pattern, a little longer than one window, into memory;
 * expectRead compares each read with it. The tests count the host's reads, make chosen ones fail,
 * and look at the position and the failure flag afterwards.
 */
#include "movie/boxes/windowed_file_source.h"

#include "movie_fixture.h"

namespace k7z::test {
namespace {

constexpr size_t kWindow = WindowedFileSource::kWindowSize;

class FileSource : public MovieTest {
 protected:
  FileSource() {
    // A period of 251 does not divide a power of two, so bytes taken from such a distance away do
    // not match by chance.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i % 251);
    files.put(kPath, content);
    EXPECT_TRUE(source.open(kPath));
  }

  void expectRead(size_t size) {
    // Taken before the read, which moves the position on.
    const auto expected = content.begin() + static_cast<ptrdiff_t>(source.tell());
    const uint8_t* bytes = source.read(size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(std::equal(bytes, bytes + size, expected));
  }

  Bytes content = Bytes(kWindow + 1000);
  WindowedFileSource source;
};

TEST_F(FileSource, ReadsAWindowAtATimeAndHandsOutStraddlingFieldsWhole) {
  expectRead(8);
  // The next 8 bytes end 3 short of the window's end and need no new read. The 8 after them cross
  // it and cost the second.
  ASSERT_TRUE(source.seek(kWindow - 11));
  expectRead(8);
  EXPECT_EQ(files.reads, 1u);
  expectRead(8);
  EXPECT_EQ(files.reads, 2u);
}

TEST_F(FileSource, StaysTrueAfterAFailedRefillAndRemembersIt) {
  expectRead(kWindow - 3);
  // Reads are numbered from 0, so the current count names the next one. Only that one fails, and
  // the same bytes can be read afterwards.
  files.failingRead = files.reads;
  EXPECT_EQ(source.read(8), nullptr);
  EXPECT_TRUE(source.readFailed());
  EXPECT_EQ(source.tell(), kWindow - 3);
  expectRead(8);
  ASSERT_TRUE(source.seek(0));
  expectRead(8);
  EXPECT_TRUE(source.readFailed());

  // Only a new open clears the failure; successful reads and seeks leave it set.
  ASSERT_TRUE(source.open(kPath));
  EXPECT_FALSE(source.readFailed());
  Bytes bytes(4);
  files.failingRead = files.reads;
  EXPECT_FALSE(source.readAt(bytes, 0));
  EXPECT_TRUE(source.readFailed());

  // A size that the host cannot learn, of a file that has bytes, is no empty file.
  files.failingSize = files.sizes;
  EXPECT_FALSE(source.open(kPath));
  EXPECT_TRUE(source.readFailed());
}

TEST_F(FileSource, RefusesWhatLiesPastTheEnd) {
  ASSERT_TRUE(source.seek(content.size() - 4));
  EXPECT_FALSE(source.seek(content.size() + 1));
  EXPECT_EQ(source.read(8), nullptr);
  expectRead(4);

  Bytes tail(10);
  EXPECT_FALSE(source.readAt(tail, content.size() - 9));
  // Offset plus size would wrap round to 5 here, so a check on the plain sum would let it pass.
  EXPECT_FALSE(source.readAt(tail, ~uint64_t{0} - 4));
  ASSERT_TRUE(source.readAt(tail, content.size() - 10));
  EXPECT_EQ(tail, Bytes(content.end() - 10, content.end()));
  EXPECT_FALSE(source.readFailed());
}

TEST_F(FileSource, FallsBackToStandardIoForGood) {
  const TempFolder folder;
  writeFileText(folder / "real", "abc");
  writeFileText(folder / "empty", "");
  files.declineUnknownPaths = false;
  ASSERT_TRUE(source.open(folder / "real"));
  EXPECT_EQ(source.fileLength(), 3u);
  EXPECT_EQ(files.openFileCount(), 0u);

  EXPECT_FALSE(source.open(folder / "empty"));
  EXPECT_FALSE(source.readFailed());
  // The file is in memory, but a source that has once turned to standard I/O no longer asks the
  // host.
  EXPECT_FALSE(source.open(kPath));
}

}  // namespace
}  // namespace k7z::test
