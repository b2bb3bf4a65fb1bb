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

// What became of a file that the library went to read. openToRead judges it, for every file that the library reads;
// each reader only decides what each state means to it.
enum class FileState {
  Loaded,      // Opened, with its size known; of a whole read, read whole.
  Missing,     // No such file or folder, a name on its path that is not a folder, or not a regular file.
  Denied,      // This user may not open it, or may not enter a folder on its path.
  Unreadable,  // There, but opened only to fail (its size or its bytes could not be read), or not opened for another
               // cause, as when the process has no file descriptor left.
  TooLarge,    // Of a whole read: larger than the caller's limit, and not read.
};
// A host's interface cannot say why an open failed, so through it every file that does not open is Missing.

// Which interface an open may use: the host's, falling back to standard I/O where it leaves the file to the library;
// only the host's; or only standard I/O.
enum class IoRoute { HostFirst, HostOnly, StandardOnly };

// What tells one state of a file on disk from another without reading it: the file, its size, and when its bytes and
// its status last changed, as finely as the file system keeps them. Any write changes the change time, which no call
// can set back, so an edit that keeps the size and sets the modification time back still changes it.
struct DiskIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;

  bool operator==(const DiskIdentity&) const = default;
};

// Of the file that a descriptor has open; nothing if its status cannot be learnt.
std::optional<DiskIdentity> identityOfDescriptor(int descriptor);

// An advisory lock of a whole file, as flock() takes: each open of a file holds its own, in this process or another,
// until it is closed, and a shared one keeps others from taking an exclusive one.
enum class FileLock { Shared, Exclusive };
enum class Locking {
  Locked,
  Busy,     // Another open holds a lock that conflicts.
  NotKept,  // The file system, or a host's interface, keeps no such locks.
};

// An open file, or none. Every operation on none fails.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(IoInterface& io, uint64_t handle, std::string name)
      : io_(&io), handle_(handle), name_(std::move(name)), state_(FileState::Loaded) {}
  // None, from an open that failed for that reason.
  static FileHandle none(FileState why);
  FileHandle(FileHandle&& other) noexcept { *this = std::move(other); }
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle() { close(); }

  explicit operator bool() const { return io_ != nullptr; }
  // Loaded for an open file; of none that an open gave, why it failed.
  FileState state() const { return state_; }
  // Of none that an open gave: whether the name reached something that could not be opened, which is not to be taken
  // for no file.
  bool existsButFailed() const { return state_ == FileState::Denied || state_ == FileState::Unreadable; }
  // The file that was opened: its absolute path on disk, or the name that a host's interface was given.
  const std::string& name() const { return name_; }
  // Whether a host's interface serves the file, whose calls may each cost far more than a system call.
  bool servedByHost() const;

  // Nothing if the size is unknown. A host's interface answers 0 when it cannot learn one, so 0 holds only for a file
  // that gives no first byte.
  std::optional<uint64_t> size() const;
  // The size that openToRead learnt when it opened the file. Nothing for a file that another open gave.
  std::optional<uint64_t> sizeWhenOpened() const { return sizeWhenOpened_; }
  // Of a file that standard I/O opened, as it is now. Nothing for one that a host's interface serves, which cannot say
  // when a file changed, or whose status cannot be learnt.
  std::optional<DiskIdentity> diskIdentity() const;
  // Takes a lock of the file, or changes the one that this open holds, without waiting. A change that fails may cost
  // the lock that this open held.
  Locking tryLock(FileLock kind) const;
  // Fills all of `destination`, or fails.
  [[nodiscard]] bool readAt(MutableByteSpan destination, uint64_t offset) const;
  // Appends. Nothing is held back in a buffer, so a failure is reported by the write that met it.
  [[nodiscard]] bool write(ByteSpan bytes);
  // False if closing revealed that written data was lost.
  bool close();

 private:
  friend FileHandle openToRead(const std::string& path, IoRoute route);

  IoInterface* io_ = nullptr;
  uint64_t handle_ = 0;
  std::string name_;
  FileState state_ = FileState::Missing;
  std::optional<uint64_t> sizeWhenOpened_;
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

// Writes `bytes` to a descriptor from `offset` on, going on where a write stopped short, and answers how many were
// written: all, unless a write failed. The descriptor's own file offset is neither used nor moved.
size_t writeAt(int descriptor, ByteSpan bytes, uint64_t offset);

// A file that createFileOnDisk made, open for writing, or none.
struct CreatedFile {
  FileHandle file;
  bool nameTaken = false;  // Of none: something had the name already.
};

// Makes a new file on disk, in one step with the check that its name is free (O_CREAT | O_EXCL), and opens it to
// write. A name that anything holds, whether a file, a folder, a pipe, or a symbolic link that leads to a file or to
// nothing, is left exactly as it was: no link is followed, so nothing is ever written where one points.
CreatedFile createFileOnDisk(const std::string& path);

// A file that the library made on disk: its name, and the file as it was when the library last changed it. A file
// whose name is removed may leave its inode to the next file made, so a file is known by its times and size too.
struct MadeFile {
  std::string path;
  std::optional<DiskIdentity> identity;  // Nothing if it could not be learnt; such a file is never removed.
};

// Removes the file's name if it still names the file that was made there, unchanged since, and not a file, folder or
// link that has taken its place. True if it was removed.
bool removeMadeFile(const MadeFile& file);

// Opens a file to read it and learns its size, which FileHandle::sizeWhenOpened then gives: the one place that judges
// what became of a file that the library reads. A file whose size is not known is Unreadable.
FileHandle openToRead(const std::string& path, IoRoute route = IoRoute::HostFirst);

struct WholeFile {
  using State = FileState;

  State state;
  std::string bytes;  // Of a file that was loaded.
  std::string name;   // Of a file that was loaded: FileHandle::name.
};

// Through openToRead.
WholeFile readWholeFile(const std::string& path, uint64_t maxSize);
// Of a file that openToRead gave, which is read from its start; of none, the state that its open found.
WholeFile readWholeFile(const FileHandle& file, uint64_t maxSize);

// A path that is kept to be opened later, fixed now as an open on disk names a file (FileHandle::name): a relative one
// is joined to the current folder, so that a later change of folder does not move it. As given while a host's
// interface is installed, which is offered every file under the host's own name first; and an empty one stays empty.
std::string pathToKeep(const std::string& path);

// Whether the file can be opened for reading.
bool fileExists(const std::string& path);

// True also when the path exists already.
bool makeDirectory(const std::string& path);

}  // namespace k7z
