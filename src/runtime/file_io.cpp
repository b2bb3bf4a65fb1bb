#include "runtime/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace k7z {
namespace {

// A file that the library opened on disk. It is read and written only at offsets of its own (pread, pwrite), never
// at the descriptor's file offset: a forked child shares that offset, and may move it at any moment, as its exit()
// does when the C library tidies up the streams that it inherited.
class DiskFile {
 public:
  explicit DiskFile(int descriptor) : descriptor_(descriptor) {}
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;
  ~DiskFile() { std::free(window_); }

  int descriptor() const { return descriptor_; }

  // Fills all of `destination`. A small read is served from the window of the file that an earlier one fetched, or
  // fetches one, so that a run of small reads costs few system calls. A thread that finds the window in use, and a
  // child forked while it was, reads past it.
  bool read(MutableByteSpan destination, uint64_t offset) {
    if (destination.size() > kSmallRead || windowInUse_.exchange(true, std::memory_order_acquire))
      return readFully(destination, offset) == destination.size();
    const bool served = readThroughWindow(destination, offset);
    windowInUse_.store(false, std::memory_order_release);
    return served;
  }

  // At the end of what this handle wrote, so that writes follow each other as appends do.
  bool append(ByteSpan bytes) {
    const size_t written = writeAt(descriptor_, bytes, written_);
    written_ += written;
    return written == bytes.size();
  }

 private:
  static constexpr size_t kWindowSize = 32 * 1024;
  static constexpr size_t kWindowAlignment = 4096;
  // Larger reads go straight to their destination, in one call as a window's would take.
  static constexpr size_t kSmallRead = kWindowSize / 4;

  // As much of `destination` as the file holds from `offset` on, or less after a failure.
  size_t readFully(MutableByteSpan destination, uint64_t offset) const {
    size_t done = 0;
    while (done < destination.size()) {
      const ssize_t got =
          pread(descriptor_, destination.data() + done, destination.size() - done, static_cast<off_t>(offset + done));
      if (got > 0) {
        done += static_cast<size_t>(got);
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    return done;
  }

  bool readThroughWindow(MutableByteSpan destination, uint64_t offset) {
    if (offset < windowStart_ || offset - windowStart_ + destination.size() > windowLength_) {
      // Where memory is short the read goes past the window.
      if (!window_) window_ = static_cast<uint8_t*>(std::malloc(kWindowSize));
      if (!window_) return readFully(destination, offset) == destination.size();
      windowStart_ = offset - offset % kWindowAlignment;
      windowLength_ = readFully({window_, kWindowSize}, windowStart_);
      if (offset - windowStart_ + destination.size() > windowLength_) return false;
    }
    std::memcpy(destination.data(), window_ + (offset - windowStart_), destination.size());
    return true;
  }

  const int descriptor_;
  uint64_t written_ = 0;
  std::atomic<bool> windowInUse_ = false;
  uint8_t* window_ = nullptr;  // Of kWindowSize bytes, once a small read has needed it.
  uint64_t windowStart_ = 0;
  size_t windowLength_ = 0;  // What the file held there when it was read.
};

// Of a status that stat() or fstat() learnt.
DiskIdentity identityOf(const struct stat& status) {
#ifdef __APPLE__
  const timespec modified = status.st_mtimespec, changed = status.st_ctimespec;
#else
  const timespec modified = status.st_mtim, changed = status.st_ctim;
#endif
  return DiskIdentity{.device = status.st_dev,
                      .inode = status.st_ino,
                      .size = static_cast<uint64_t>(status.st_size),
                      .modifiedSeconds = modified.tv_sec,
                      .modifiedNanoseconds = modified.tv_nsec,
                      .changedSeconds = changed.tv_sec,
                      .changedNanoseconds = changed.tv_nsec};
}

class StdioBackend final : public IoInterface {
 public:
  // Never destroyed: a host may close a clip while the process exits.
  static StdioBackend& instance() {
    static union Immortal {
      StdioBackend backend{};
      ~Immortal() {}
    } immortal;
    return immortal.backend;
  }

  // A failure leaves errno to say why. A name that is not a regular file counts as no such file, for writing too
  // (openRegularFile), and nothing is read from or written to it.
  uint64_t open(const char* path, uint32_t mode) override {
    if (mode != IO_MODE_READ && mode != IO_MODE_WRITE) return K7Z_IO_FAILED;
    return adopt(openRegularFile(path, mode == IO_MODE_READ ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC));
  }

  // The handle of a descriptor that this backend is to own, or K7Z_IO_FAILED with errno set, for none too.
  static uint64_t adopt(int descriptor) {
    if (descriptor < 0) return K7Z_IO_FAILED;
    DiskFile* file = new (std::nothrow) DiskFile(descriptor);
    if (!file) {
      ::close(descriptor);
      errno = ENOMEM;
      return K7Z_IO_FAILED;
    }
    return reinterpret_cast<uintptr_t>(file);
  }

  uint64_t size(uint64_t handle) override {
    struct stat status {};
    return fstat(descriptorOf(handle), &status) == 0 ? status.st_size : 0;
  }

  void close(uint64_t handle) override { closeChecked(handle); }

  ApiBool read(void* buffer, uint64_t length, uint64_t offset, uint64_t handle) override {
    constexpr uint64_t kLargestOffset = std::numeric_limits<off_t>::max();
    if (offset > kLargestOffset || length > kLargestOffset - offset) return false;
    return length == 0 || file(handle).read({static_cast<uint8_t*>(buffer), static_cast<size_t>(length)}, offset);
  }

  ApiBool write(const void* buffer, uint64_t length, uint64_t handle) override {
    return file(handle).append({static_cast<const uint8_t*>(buffer), static_cast<size_t>(length)});
  }

  ApiBool makeDirectory(const char* path) override { return mkdir(path, 0777) == 0 || errno == EEXIST; }

  static bool closeChecked(uint64_t handle) {
    const std::unique_ptr<DiskFile> file(&StdioBackend::file(handle));
    return ::close(file->descriptor()) == 0;
  }
  // The descriptor of a file that this backend opened.
  static int descriptorOf(uint64_t handle) { return file(handle).descriptor(); }

 private:
  static DiskFile& file(uint64_t handle) { return *reinterpret_cast<DiskFile*>(static_cast<uintptr_t>(handle)); }
};

std::atomic<IoInterface*> hostInterface = nullptr;

// Why an open by standard I/O failed.
FileState stateOfFailedOpen(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return FileState::Missing;
    case EACCES:
    case EPERM: return FileState::Denied;
    default: return FileState::Unreadable;
  }
}

// A file on disk is known by its absolute path, which a later change of the current folder does not move. Unchanged
// if the current folder has no name, as when it has been removed.
std::string absolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

std::optional<FileHandle> openThrough(IoInterface* io, const std::string& path, IoMode mode) {
  const bool onDisk = io == &StdioBackend::instance();
  const std::string name = onDisk ? absolutePath(path) : path;
  errno = 0;
  const uint64_t handle = io ? io->open(name.c_str(), mode) : K7Z_IO_NOT_HANDLED;
  const int error = errno;
  if (handle == K7Z_IO_NOT_HANDLED) return std::nullopt;
  if (handle != K7Z_IO_FAILED) return FileHandle(*io, handle, name);
  return FileHandle::none(onDisk ? stateOfFailedOpen(error) : FileState::Missing);
}

}  // namespace

int openRegularFile(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (descriptor < 0) return -1;
  int error = 0;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = ENOENT;
  } else if (const int set = fcntl(descriptor, F_GETFL); set == -1 || fcntl(descriptor, F_SETFL, set & ~O_NONBLOCK)) {
    // The open alone was not to wait. Left set, the flag could fail a read that has to wait for a lock on the file.
    error = errno;
  }
  if (error == 0) return descriptor;
  ::close(descriptor);
  errno = error;
  return -1;
}

size_t writeAt(int descriptor, ByteSpan bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        pwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written == 0 || errno != EINTR) {
      break;
    }
  }
  return done;
}

FileHandle openToRead(const std::string& path, IoRoute route) {
  FileHandle file = route == IoRoute::HostOnly       ? openFileHostOnly(path, IO_MODE_READ)
                    : route == IoRoute::StandardOnly ? openFileStandardOnly(path, IO_MODE_READ)
                                                     : openFile(path, IO_MODE_READ);
  if (!file) return file;
  file.sizeWhenOpened_ = file.size();
  return file.sizeWhenOpened_ ? std::move(file) : FileHandle::none(FileState::Unreadable);
}

WholeFile readWholeFile(const std::string& path, uint64_t maxSize) { return readWholeFile(openToRead(path), maxSize); }

WholeFile readWholeFile(const FileHandle& file, uint64_t maxSize) {
  using enum FileState;
  if (!file || !file.sizeWhenOpened()) return {file ? Unreadable : file.state()};
  if (*file.sizeWhenOpened() > maxSize) return {TooLarge};
  std::string bytes(*file.sizeWhenOpened(), '\0');
  if (!bytes.empty() && !file.readAt({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}, 0)) return {Unreadable};
  return {Loaded, std::move(bytes), file.name()};
}

std::string pathToKeep(const std::string& path) { return path.empty() || hasIoInterface() ? path : absolutePath(path); }

void installIoInterface(IoInterface* host) { hostInterface = host; }
void removeIoInterface() { hostInterface = nullptr; }
bool hasIoInterface() { return hostInterface != nullptr; }

FileHandle FileHandle::none(FileState why) {
  FileHandle none;
  none.state_ = why;
  return none;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    io_ = std::exchange(other.io_, nullptr);
    handle_ = other.handle_;
    name_ = std::move(other.name_);
    state_ = std::exchange(other.state_, FileState::Missing);
    sizeWhenOpened_ = std::exchange(other.sizeWhenOpened_, std::nullopt);
  }
  return *this;
}

bool FileHandle::servedByHost() const { return io_ && io_ != &StdioBackend::instance(); }

std::optional<uint64_t> FileHandle::size() const {
  if (!io_) return std::nullopt;
  const uint64_t size = io_->size(handle_);
  uint8_t first = 0;
  if (size == 0 && readAt({&first, 1}, 0)) return std::nullopt;
  return size;
}

Locking FileHandle::tryLock(FileLock kind) const {
  if (io_ != &StdioBackend::instance()) return Locking::NotKept;
  const int operation = (kind == FileLock::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int result = 0;
  do {
    result = flock(StdioBackend::descriptorOf(handle_), operation);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return Locking::Locked;
  return errno == EWOULDBLOCK ? Locking::Busy : Locking::NotKept;
}

std::optional<DiskIdentity> FileHandle::diskIdentity() const {
  if (io_ != &StdioBackend::instance()) return std::nullopt;
  return identityOfDescriptor(StdioBackend::descriptorOf(handle_));
}

std::optional<DiskIdentity> identityOfDescriptor(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return std::nullopt;
  return identityOf(status);
}

bool FileHandle::readAt(MutableByteSpan destination, uint64_t offset) const {
  return io_ && io_->read(destination.data(), destination.size(), offset, handle_);
}

bool FileHandle::write(ByteSpan bytes) { return io_ && io_->write(bytes.data(), bytes.size(), handle_); }

bool FileHandle::close() {
  IoInterface* io = std::exchange(io_, nullptr);
  if (io) {
    state_ = FileState::Missing;
    sizeWhenOpened_.reset();
  }
  if (io == &StdioBackend::instance()) return StdioBackend::closeChecked(handle_);
  if (io) io->close(handle_);
  return true;
}

FileHandle openFile(const std::string& path, IoMode mode) {
  std::optional<FileHandle> hosted = offerFileToHost(path, mode);
  return hosted ? std::move(*hosted) : openFileStandardOnly(path, mode);
}

std::optional<FileHandle> offerFileToHost(const std::string& path, IoMode mode) {
  return openThrough(hostInterface, path, mode);
}

FileHandle openFileHostOnly(const std::string& path, IoMode mode) {
  return offerFileToHost(path, mode).value_or(FileHandle());
}

FileHandle openFileStandardOnly(const std::string& path, IoMode mode) {
  return openThrough(&StdioBackend::instance(), path, mode).value_or(FileHandle());
}

CreatedFile createFileOnDisk(const std::string& path) {
  const std::string name = absolutePath(path);
  // O_EXCL with O_CREAT follows no link, not even one that leads nowhere.
  const int descriptor = openRegularFile(name, O_WRONLY | O_CREAT | O_EXCL);
  if (descriptor < 0) return {.nameTaken = errno == EEXIST};
  struct stat status {};
  const bool known = fstat(descriptor, &status) == 0;
  const uint64_t handle = StdioBackend::adopt(descriptor);
  if (handle != K7Z_IO_FAILED) return {.file = FileHandle(StdioBackend::instance(), handle, name)};
  // Memory ran out: the empty file would only take the name.
  if (known) removeMadeFile({name, identityOf(status)});
  return {};
}

bool removeMadeFile(const MadeFile& file) {
  struct stat status {};
  if (!file.identity || lstat(file.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      identityOf(status) != *file.identity)
    return false;
  return unlink(file.path.c_str()) == 0;
}

bool fileExists(const std::string& path) { return static_cast<bool>(openFile(path, IO_MODE_READ)); }

bool makeDirectory(const std::string& path) {
  IoInterface* host = hostInterface;
  return (host && host->makeDirectory(path.c_str())) || StdioBackend::instance().makeDirectory(path.c_str());
}

}  // namespace k7z
