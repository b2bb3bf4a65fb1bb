#include "runtime/replace_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <tuple>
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

// What a replacement has left: the new text, the old one (never touched, or written back), or a file that may be
// missing, empty or cut short.
enum class Left { NewText, OldText, NotWhole };

// `file` has been opened through the host's interface for writing, which may have emptied it.
Left writeInPlace(FileHandle file, const std::string& path, std::string_view contents, std::string_view previous) {
  if (!file) return Left::NotWhole;
  if (writeAndClose(std::move(file), contents)) return Left::NewText;
  return writeAndClose(openFileHostOnly(path, IO_MODE_WRITE), previous) ? Left::OldText : Left::NotWhole;
}

// Leaves no copy beside the file that a later load could take for it. A host's copy is emptied, and one on disk
// removed, or emptied where its folder is not writable.
void discardCopy(const std::string& path) {
  const std::string copy = path + kReplacementSuffix;
  if (const std::optional<FileHandle> hosted = offerFileToHost(copy, IO_MODE_WRITE)) return;
  if (unlink(copy.c_str()) == 0 || errno == ENOENT) return;
  // Not through a link, whose target the library has not read.
  if (const int file = openRegularFile(copy, O_WRONLY | O_TRUNC | O_NOFOLLOW); file >= 0) close(file);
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

bool writeFromStart(int file, std::string_view bytes) {
  return writeAt(file, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0) == bytes.size();
}

bool syncToStorage(int file) { return fsync(file) == 0 || errno == EINVAL || errno == ENOTSUP; }

bool writeToStorage(int file, std::string_view bytes) { return writeFromStart(file, bytes) && syncToStorage(file); }

// A process's limit on file size stops every write past that offset, even within what the file holds already.
bool isWithinFileSizeLimit(size_t size) {
  struct rlimit limit {};
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || size <= limit.rlim_cur;
}

// Gives the file room for `size` bytes on the disk, so that writes up to there cannot meet a full disk or quota.
bool reserve(int file, off_t size) {
#ifdef __APPLE__
  // Some file systems, such as those of network shares, keep no such reservations.
  fstore_t store{.fst_flags = F_ALLOCATEALL, .fst_posmode = F_PEOFPOSMODE, .fst_offset = 0, .fst_length = size};
  return (fcntl(file, F_PREALLOCATE, &store) != -1 || errno == ENOTSUP) && ftruncate(file, size) == 0;
#else
  return posix_fallocate(file, 0, size) == 0;
#endif
}

bool writeWhole(int file, std::string_view bytes) {
  return writeFromStart(file, bytes) && ftruncate(file, static_cast<off_t>(bytes.size())) == 0 && syncToStorage(file);
}

// Writes over the file where it stands, for when a copy cannot take its place. No byte of the old text is lost before
// the new one is known to fit: the file is first given the room, then written over and cut to length. Nothing is
// written when that room cannot be had. After a failure past that point, `previous` is written back as far as that
// works.
Left writeOverOnDisk(const std::string& path, std::string_view contents, std::string_view previous) {
  const int file = openRegularFile(path, O_WRONLY | O_CREAT);
  if (file < 0) return Left::OldText;
  const auto hasRoom = [&] {
    struct stat status {};
    if (fstat(file, &status) != 0 || !isWithinFileSizeLimit(contents.size())) return false;
    const off_t length = static_cast<off_t>(contents.size());
    if (length <= status.st_size || reserve(file, length)) return true;
    std::ignore = ftruncate(file, status.st_size);  // what a reservation that failed may have added
    return false;
  };
  const bool room = hasRoom();
  const bool written = room && writeWhole(file, contents);
  const bool restored = !room || written || writeWhole(file, previous);
  if (close(file) != 0 || !restored) return Left::NotWhole;
  return written ? Left::NewText : Left::OldText;
}

// `file` is the copy, newly created.
Swap writeCopy(int file, std::string_view contents, const std::optional<struct stat>& original) {
  const bool permitted = !original || adoptPermissions(file, *original);
  const bool written = permitted && writeToStorage(file, contents);
  if (close(file) == 0 && written) return Swap::Done;
  return permitted ? Swap::Failed : Swap::NotPossible;
}

// A name beside `path` that no other file has, for a copy that takes the file's place once it is whole.
std::string temporaryNameBeside(const std::string& path) { return directoryPart(path) + '.' + newUuid().text + ".tmp"; }

Swap swapInCopy(const std::string& path, std::string_view contents, const std::optional<struct stat>& original) {
  if (original && (!S_ISREG(original->st_mode) || original->st_nlink > 1)) return Swap::NotPossible;
  // A write past the limit would raise SIGXFSZ, which ends a process that has left it at its default, and leave the
  // copy behind.
  if (!isWithinFileSizeLimit(contents.size())) return Swap::Failed;
  const std::string copy = temporaryNameBeside(path);
  const int file = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, original ? 0600 : 0666);
  if (file < 0) return outcomeOfError(errno);
  Swap outcome = writeCopy(file, contents, original);
  if (outcome == Swap::Done && std::rename(copy.c_str(), path.c_str()) != 0) outcome = outcomeOfError(errno);
  if (outcome != Swap::Done) unlink(copy.c_str());
  return outcome;
}

// A file system that keeps no hard links, as those of many memory cards do not, refuses one so.
bool keepsNoLinks(int error) { return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// Makes `path`, which must not exist, and writes it; and removes it again after a failure.
bool writeExclusively(const std::string& path, std::string_view contents, NewFileDetails& details) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) {
    details.nameTaken = errno == EEXIST;
    return false;
  }
  const bool written = writeToStorage(file, contents);
  const MadeFile made{path, identityOfDescriptor(file)};
  if (close(file) == 0 && written) {
    details.identity = made.identity;
    return true;
  }
  removeMadeFile(made);
  return false;
}

// A link, unlike a rename, fails where the name is taken, so no file that appears there meanwhile is lost.
bool linkWholeCopy(const std::string& path, std::string_view contents, NewFileDetails& details) {
  if (!isWithinFileSizeLimit(contents.size())) return false;
  const std::string copy = temporaryNameBeside(path);
  const int file = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) return false;
  bool linked = false;
  bool withoutLinks = false;
  if (writeToStorage(file, contents)) {
    linked = link(copy.c_str(), path.c_str()) == 0;
    details.nameTaken = !linked && errno == EEXIST;
    withoutLinks = !linked && keepsNoLinks(errno);
  }
  unlink(copy.c_str());
  // Both changes of its names change the file's status, so it is learnt after them, while the file is still open
  // and its inode cannot pass to another.
  const std::optional<DiskIdentity> identity = linked ? identityOfDescriptor(file) : std::nullopt;
  if (close(file) != 0 && linked) {
    removeMadeFile({path, identity});
    return false;
  }
  if (linked) details.identity = identity;
  return linked || (withoutLinks && writeExclusively(path, contents, details));
}

// Finds the file on disk that new contents are to replace, if there is one. False if it may not be replaced.
bool findReplaceable(const std::string& path, std::optional<struct stat>& original) {
  if (struct stat status{}; stat(path.c_str(), &status) == 0) {
    // A rename asks only for the folder's permission, so it would pass over the file's own.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    original = status;
    return true;
  }
  return errno == ENOENT;
}

// Nothing when the file is refused, before anything is written.
std::optional<Left> replaceOnDisk(const std::string& path, std::string_view contents, std::string_view previous) {
  std::optional<struct stat> original;
  if (!findReplaceable(path, original) || (original && original->st_size > 0 && previous.empty())) return std::nullopt;

  switch (swapInCopy(followLinks(path), contents, original)) {
    case Swap::Done: return Left::NewText;
    case Swap::Failed: return Left::OldText;
    case Swap::NotPossible: return writeOverOnDisk(path, contents, previous);
  }
  return Left::NotWhole;
}

// A host's interface cannot rename, so the file is cut only once a whole copy lies beside it, and the copy is emptied
// only once the file is whole again.
bool replaceThroughHost(FileHandle copy, const std::string& path, std::string_view contents,
                        std::string_view previous) {
  // A copy that could not be written leaves the file untouched.
  Left left = Left::OldText;
  if (writeAndClose(std::move(copy), contents))
    left = writeInPlace(openFileHostOnly(path, IO_MODE_WRITE), path, contents, previous);
  if (left != Left::NotWhole) discardCopy(path);
  return left == Left::NewText;
}

// The copy holds the only whole text, so the file, which has nothing to lose, is written first, and the copy is left
// alone until the file is whole.
bool replaceBesideCopy(const std::string& path, std::string_view contents, std::string_view previous) {
  Left left = Left::NotWhole;
  if (std::optional<FileHandle> file = offerFileToHost(path, IO_MODE_WRITE))
    left = writeInPlace(std::move(*file), path, contents, previous);
  else if (replaceOnDisk(path, contents, previous) == Left::NewText)
    left = Left::NewText;
  if (left != Left::NotWhole) discardCopy(path);
  return left == Left::NewText;
}

}  // namespace

NewFile writeNewFile(const std::string& path, std::string_view contents, NewFileDetails* details) {
  NewFileDetails learnt;
  NewFileDetails& out = details ? *details : learnt;
  out = {};
  if (std::optional<FileHandle> file = offerFileToHost(path, IO_MODE_WRITE))
    return writeAndClose(std::move(*file), contents) ? NewFile::ThroughHost : NewFile::NotWritten;
  return linkWholeCopy(path, contents, out) ? NewFile::OnDisk : NewFile::NotWritten;
}

bool replaceFile(const std::string& path, std::string_view contents, std::string_view previous, PreviousText source) {
  if (source == PreviousText::InCopy) return replaceBesideCopy(path, contents, previous);
  if (std::optional<FileHandle> copy = offerFileToHost(path + kReplacementSuffix, IO_MODE_WRITE))
    return replaceThroughHost(std::move(*copy), path, contents, previous);
  // A host that serves the file but leaves its copy to the library could only have it written in place.
  if (offerFileToHost(path, IO_MODE_READ)) return false;
  // A copy that an earlier save through a host left beside a file that is now whole would stand in for it once it went.
  const std::optional<Left> left = replaceOnDisk(path, contents, previous);
  if (left && *left != Left::NotWhole) discardCopy(path);
  return left == Left::NewText;
}

}  // namespace k7z
