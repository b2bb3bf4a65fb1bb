#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/file_io.h"

namespace k7z {

// A read-only file behind a window, so that a parser can take it a few bytes at a time. Only reading touches the
// file: a seek costs nothing however far it goes. A failed operation leaves the position where it was. A parser takes
// any failed read for the end of the file or of a box, so the source remembers which of them were faults.
class WindowedFileSource {
 public:
  static constexpr size_t kWindowSize = 512 * 1024;

  // Tries the host's file interface if one was installed when the source was made. Once the host has refused a path,
  // that file and all later ones are opened by standard I/O. An empty file is refused, and so is one that is there
  // but does not open, or whose size cannot be learnt, which also counts as a failed read.
  bool open(const std::string& path);
  void close();

  // Whether a read of bytes that the file holds has failed since it was opened: a fault of the disk or the host,
  // where a read past the end only finds that the file is shorter.
  bool readFailed() const { return readFailed_; }

  // The file that is open (FileHandle::name).
  const std::string& name() const { return file_.name(); }
  uint64_t fileLength() const { return fileLength_; }
  uint64_t tell() const { return position_; }

  // Any offset up to the file's length is valid.
  bool seek(uint64_t offset);
  // Moves on to `offset`, or to the end of the file if that comes first. Never moves back.
  void skipTo(uint64_t offset);

  // The next `size` bytes, at most kWindowSize, or null. They are valid until the next read.
  const uint8_t* read(size_t size);
  // Fills `destination` straight from the file. Neither the window nor the position changes.
  bool readAt(std::span<uint8_t> destination, uint64_t offset);

  // How much a refill fetches when the read that causes it needs less. A whole window after open.
  void setReadAhead(uint64_t size);

 private:
  bool fillWindow(size_t need);

  bool useHostIo_ = hasIoInterface();
  FileHandle file_;
  uint64_t fileLength_ = 0;
  uint64_t position_ = 0;
  size_t readAhead_ = kWindowSize;
  uint64_t windowStart_ = 0;
  std::vector<uint8_t> window_;  // Always the file's own bytes from windowStart_ on.
  bool readFailed_ = false;
};

}  // namespace k7z
