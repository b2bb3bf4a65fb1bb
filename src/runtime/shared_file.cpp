#include "runtime/shared_file.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

namespace k7z {
namespace {

// A copy that removes the file holds it only while it looks beside it and removes it, so a wait longer than this is
// for some other program's lock.
constexpr auto kLockPatience = std::chrono::seconds(3);
constexpr auto kLockPause = std::chrono::milliseconds(1);

// Whether `path`, or the chain of links that it starts, still leads to the file that `file` has open.
bool leadsTo(const std::string& path, const FileHandle& file) {
  const std::optional<DiskIdentity> open = file.diskIdentity();
  struct stat status {};
  return open && stat(path.c_str(), &status) == 0 && status.st_dev == open->device && status.st_ino == open->inode;
}

}  // namespace

SharedFileHold::Found SharedFileHold::hold(const std::string& path, std::string_view text) {
  release();
  const auto end = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    FileHandle file = openToRead(path);
    if (!file) return file.state() == FileState::Missing ? Found::Missing : Found::Unreadable;
    if (!file.servedByHost()) {
      const Locking locking = file.tryLock(FileLock::Shared);
      // A file that another copy removed between the open and the lock is gone, or has been made anew.
      if (locking == Locking::Busy || !leadsTo(path, file)) {
        if (std::chrono::steady_clock::now() > end) return Found::Unreadable;
        std::this_thread::sleep_for(kLockPause);
        continue;
      }
    }
    const WholeFile there = readWholeFile(file, text.size());
    if (there.state == FileState::Loaded && there.bytes == text) {
      held_ = true;
      if (!file.servedByHost()) lockedFile_ = std::move(file);
      return Found::Held;
    }
    return there.state == FileState::Loaded || there.state == FileState::TooLarge ? Found::OtherText
                                                                                  : Found::Unreadable;
  }
}

void SharedFileHold::release() {
  held_ = false;
  lockedFile_.close();
}

bool removeUnsharedFile(const MadeFile& made, FunctionRef<bool()> unused) {
  if (!made.identity) return false;
  const FileHandle file = openToRead(made.path, IoRoute::StandardOnly);
  const std::optional<DiskIdentity> open = file.diskIdentity();
  if (open != made.identity) return false;
  // The lock lasts until the name is gone, so that no copy begins to rely on the file meanwhile.
  return file.tryLock(FileLock::Exclusive) == Locking::Locked && unused() && removeMadeFile(made);
}

}  // namespace k7z
