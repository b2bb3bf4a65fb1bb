#include "runtime/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "runtime/file_io.h"
#include "runtime/paths.h"
#include "runtime/uuid.h"

namespace k7z {
namespace {

constexpr int kMaxLinkDepth = 40;

enum class Swap { Done, Failed, NotPossible };

bool writeAndClose(FileHandle file, std::string_view bytes) {
  return (bytes.empty() || file.write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) && file.close();
}

// `file` has been opened for writing, which has emptied it.
bool writeInPlace(FileHandle file, const std::string& path, std::string_view contents, std::string_view previous) {
  if (!file) return false;
  const bool written = writeAndClose(std::exchange(file, {}), contents);
  if (!written) writeAndClose(openFile(path, IO_MODE_WRITE), previous);
  return written;
}

// The file at the end of a chain of symbolic links, which need not exist yet.
std::string followLinks(std::filesystem::path path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    std::error_code notALink;
    const std::filesystem::path target = std::filesystem::read_symlink(path, notALink);
    if (notALink) break;
    path = path.parent_path() / target;
  }
  return path;
}

// A full or failing disk is no reason to write in place: that is just when it would destroy the file.
Swap outcomeOfError(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY ? Swap::NotPossible : Swap::Failed;
}

// Sets only what differs, because some file systems refuse these calls whatever they ask for.
bool adoptPermissions(int file, const struct stat& original) {
  struct stat own {};
  if (fstat(file, &own) != 0) return false;
  const bool sameOwner = own.st_uid == original.st_uid && own.st_gid == original.st_gid;
  return (sameOwner || fchown(file, original.st_uid, original.st_gid) == 0) &&
         (own.st_mode == original.st_mode || fchmod(file, original.st_mode & ALLPERMS) == 0);
}

bool writeToStorage(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(file, bytes.data(), bytes.size());
    if (written > 0)
      bytes.remove_prefix(static_cast<size_t>(written));
    else if (written == 0 || errno != EINTR)
      return false;
  }
  return fsync(file) == 0 || errno == EINVAL || errno == ENOTSUP;
}

Swap writeCopy(const std::string& path, std::string_view contents, const std::optional<struct stat>& original) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, original ? 0600 : 0666);
  if (file < 0) return outcomeOfError(errno);
  const bool permitted = !original || adoptPermissions(file, *original);
  const bool written = permitted && writeToStorage(file, contents);
  if (close(file) == 0 && written) return Swap::Done;
  return permitted ? Swap::Failed : Swap::NotPossible;
}

Swap swapInCopy(const std::string& path, std::string_view contents, const std::optional<struct stat>& original) {
  if (original && (!S_ISREG(original->st_mode) || original->st_nlink > 1)) return Swap::NotPossible;
  const std::string copy = directoryPart(path) + '.' + newUuid().text + ".tmp";
  Swap outcome = writeCopy(copy, contents, original);
  if (outcome == Swap::Done && std::rename(copy.c_str(), path.c_str()) != 0) outcome = outcomeOfError(errno);
  if (outcome != Swap::Done) unlink(copy.c_str());
  return outcome;
}

bool replaceOnDisk(const std::string& path, std::string_view contents, std::string_view previous) {
  std::optional<struct stat> original;
  if (struct stat status{}; stat(path.c_str(), &status) == 0) {
    // A rename asks only for the folder's permission, so it would pass over the file's own.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    if (status.st_size > 0 && previous.empty()) return false;
    original = status;
  } else if (errno != ENOENT) {
    return false;
  }

  const Swap outcome = swapInCopy(followLinks(path), contents, original);
  if (outcome != Swap::NotPossible) return outcome == Swap::Done;
  return writeInPlace(openFileStandardOnly(path, IO_MODE_WRITE), path, contents, previous);
}

// A host's interface cannot rename, so the file is cut only once a whole copy lies beside it, and the copy is emptied
// only once the file is whole again.
bool replaceThroughHost(FileHandle copy, const std::string& path, std::string_view contents,
                        std::string_view previous) {
  const bool copied = writeAndClose(std::move(copy), contents);
  const bool replaced = copied && writeInPlace(openFileHostOnly(path, IO_MODE_WRITE), path, contents, previous);
  if (replaced || !copied) openFileHostOnly(path + kReplacementSuffix, IO_MODE_WRITE).close();
  return replaced;
}

}  // namespace

bool replaceFile(const std::string& path, std::string_view contents, std::string_view previous) {
  if (std::optional<FileHandle> copy = offerFileToHost(path + kReplacementSuffix, IO_MODE_WRITE))
    return replaceThroughHost(std::move(*copy), path, contents, previous);
  // A host that serves the file but leaves its copy to the library could only have it written in place.
  if (offerFileToHost(path, IO_MODE_READ)) return false;
  return replaceOnDisk(path, contents, previous);
}

}  // namespace k7z
