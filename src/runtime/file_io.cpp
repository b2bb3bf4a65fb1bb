#include "runtime/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <utility>

namespace k7z {
namespace {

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
    const int descriptor = openRegularFile(path, mode == IO_MODE_READ ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC);
    if (descriptor < 0) return K7Z_IO_FAILED;
    std::FILE* file = fdopen(descriptor, mode == IO_MODE_READ ? "rb" : "wb");
    if (!file) {
      const int error = errno;
      ::close(descriptor);
      errno = error;
      return K7Z_IO_FAILED;
    }
    if (mode == IO_MODE_WRITE) std::setvbuf(file, nullptr, _IONBF, 0);
    return reinterpret_cast<uintptr_t>(file);
  }

  uint64_t size(uint64_t handle) override {
    struct stat status {};
    return fstat(fileno(stream(handle)), &status) == 0 ? status.st_size : 0;
  }

  void close(uint64_t handle) override { closeChecked(handle); }

  ApiBool read(void* buffer, uint64_t length, uint64_t offset, uint64_t handle) override {
    return offset <= uint64_t{std::numeric_limits<off_t>::max()} &&
           fseeko(stream(handle), static_cast<off_t>(offset), SEEK_SET) == 0 &&
           (length == 0 || std::fread(buffer, 1, length, stream(handle)) == length);
  }

  ApiBool write(const void* buffer, uint64_t length, uint64_t handle) override {
    return length == 0 || std::fwrite(buffer, 1, length, stream(handle)) == length;
  }

  ApiBool makeDirectory(const char* path) override { return mkdir(path, 0777) == 0 || errno == EEXIST; }

  static bool closeChecked(uint64_t handle) { return std::fclose(stream(handle)) == 0; }
  static int descriptor(uint64_t handle) { return fileno(stream(handle)); }

 private:
  static std::FILE* stream(uint64_t handle) { return std::bit_cast<std::FILE*>(handle); }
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

std::optional<DiskIdentity> FileHandle::diskIdentity() const {
  struct stat status {};
  if (io_ != &StdioBackend::instance() || fstat(StdioBackend::descriptor(handle_), &status) != 0) return std::nullopt;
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

bool fileExists(const std::string& path) { return static_cast<bool>(openFile(path, IO_MODE_READ)); }

bool makeDirectory(const std::string& path) {
  IoInterface* host = hostInterface;
  return (host && host->makeDirectory(path.c_str())) || StdioBackend::instance().makeDirectory(path.c_str());
}

}  // namespace k7z
