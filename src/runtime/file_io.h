// Every file that the library touches goes through here: to the host's IoInterface if one is installed and takes
// the file, otherwise to standard I/O.
#pragma once

#include <k7z/io.h>

#include <optional>
#include <string>

#include "runtime/byte_buffer.h"

namespace k7z {

// Files that are already open keep the interface that opened them.
void installIoInterface(IoInterface* host);
void removeIoInterface();
bool hasIoInterface();

// An open file, or none. Every operation on none fails.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(IoInterface& io, uint64_t handle) : io_(&io), handle_(handle) {}
  // None, from an open that failed although the file is there.
  static FileHandle existingFileThatFailed();
  FileHandle(FileHandle&& other) noexcept { *this = std::move(other); }
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle() { close(); }

  explicit operator bool() const { return io_ != nullptr; }
  // Of none that an open gave: true if the file is there but could not be opened, as when the process has no file
  // descriptor left; false if there is no such file. Only standard I/O tells the two apart: when a host's interface
  // fails an open, the file counts as missing.
  bool existsButFailed() const { return existsButFailed_; }
  // Whether a host's interface serves the file, whose calls may each cost far more than a system call.
  bool servedByHost() const;

  // Nothing if the size is unknown. A host's interface answers 0 when it cannot learn one, so 0 holds only for a file
  // that gives no first byte.
  std::optional<uint64_t> size() const;
  // Fills all of `destination`, or fails.
  [[nodiscard]] bool readAt(MutableByteSpan destination, uint64_t offset) const;
  // Appends. Nothing is held back in a buffer, so a failure is reported by the write that met it.
  [[nodiscard]] bool write(ByteSpan bytes);
  // False if closing revealed that written data was lost.
  bool close();

 private:
  IoInterface* io_ = nullptr;
  uint64_t handle_ = 0;
  bool existsButFailed_ = false;
};

FileHandle openFile(const std::string& path, IoMode mode);
// Nothing if the host has no interface or leaves the file to the library; no file if its open failed.
std::optional<FileHandle> offerFileToHost(const std::string& path, IoMode mode);
// The same for a caller to whom both mean no file.
FileHandle openFileHostOnly(const std::string& path, IoMode mode);
// Uses standard I/O, whatever the host has installed.
FileHandle openFileStandardOnly(const std::string& path, IoMode mode);

// A descriptor of the file on disk, opened with `flags` (and created with mode 0666 under O_CREAT), or -1 with errno
// set. A name that is not a regular file (a folder, a pipe, a device) fails with ENOENT, as no such file. The open
// never waits, as a pipe's would for its other end, in a folder that someone made to hang the host that browses it.
int openRegularFile(const std::string& path, int flags);

// What a read of a whole file through openFile found.
struct WholeFile {
  enum class State {
    Loaded,
    Missing,
    TooLarge,    // than the caller's limit
    Unreadable,  // There, but it could not be opened or read whole, or its size is not known.
  };

  State state;
  std::string bytes;  // Of a file that was loaded.
};

WholeFile readWholeFile(const std::string& path, uint64_t maxSize);

// Whether the file can be opened for reading.
bool fileExists(const std::string& path);

// True also when the path exists already.
bool makeDirectory(const std::string& path);

}  // namespace k7z
