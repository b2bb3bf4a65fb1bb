#pragma once

#include <filesystem>
#include <string>

#include "runtime/file_io.h"

namespace k7z {

// A file with a position. One opened for reading can give up its handle and takes it back on the next read, so that
// a clip of many segments need not keep every file open.
class BinaryFile {
 public:
  [[nodiscard]] bool openForReading(const std::string& path);
  // Of a file opened for reading: the file that was opened (FileHandle::name), which reopen opens again from any
  // current folder.
  const std::string& path() const { return readPath_; }
  // After an open for reading that failed: whether the file is there all the same (FileHandle::existsButFailed).
  bool existsButFailed() const { return handle_.existsButFailed(); }
  // Of a file opened for reading: whether a host's interface served the open (FileHandle::servedByHost).
  bool servedByHost() const { return servedByHost_; }
  [[nodiscard]] bool openForWriting(const std::string& path);
  // False if written data was lost.
  bool close();
  void releaseHandle();
  bool reopen();

  // The size when opened, grown by appends.
  uint64_t size() const { return size_; }
  uint64_t position() const { return position_; }
  // Only to a byte that exists: seeking to the size fails.
  [[nodiscard]] bool seek(uint64_t offset);
  // Fills all of `destination` from the position, and advances it.
  [[nodiscard]] bool read(MutableByteSpan destination);
  // Whether a read has failed since the file was opened, although the file holds the bytes: a fault, where a read
  // past the end only finds that the file is shorter.
  bool readFailed() const { return readFailed_; }
  [[nodiscard]] bool readAt(MutableByteSpan destination, uint64_t offset) { return seek(offset) && read(destination); }
  [[nodiscard]] bool append(ByteSpan bytes);

 private:
  FileHandle handle_;
  std::string readPath_;  // Empty for a file that is being written, which cannot be reopened.
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  bool readFailed_ = false;
  bool servedByHost_ = false;
};

// Whether two paths name one file, on disk or by their texts.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Fails for an empty source, and leaves a partial copy in place. Copying a file onto itself succeeds and does nothing.
[[nodiscard]] bool copyFile(const std::string& sourcePath, const std::string& destinationPath);

}  // namespace k7z
