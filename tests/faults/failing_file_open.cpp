// Fortified headers wrap open in an inline function of the same name, which the definition below would clash with.
#undef _FORTIFY_SOURCE

#include "faults/failing_file_open.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <limits>
#include <utility>

namespace k7z::test {
namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

std::atomic<int64_t> opensLeft = kNever;
std::atomic<bool> failingPathSet = false;
std::string failingPath;
int failingPathError = 0;
std::atomic<bool> failedPath = false;
std::atomic<bool> creatingPathSet = false;
std::string creatingPath;
std::function<void()> creatingAction;

bool failsByPath(const char* path) {
  if (!failingPathSet || failingPath != path) return false;
  failedPath = true;
  errno = failingPathError;
  return true;
}

// Whether the caller passed a third argument: open takes one only with these flags, and reading it
// with va_arg when it is absent is undefined.
bool takesMode(int flags) {
#ifdef O_TMPFILE
  // O_TMPFILE includes the bit of O_DIRECTORY, so all its bits must match, or opening a directory
  // would count as taking a mode.
  if ((flags & O_TMPFILE) == O_TMPFILE) return true;
#endif
  return (flags & O_CREAT) != 0;
}

// Takes the action at most once, whichever thread opens the file.
void actBeforeCreating(const char* path, int flags) {
  if ((flags & O_CREAT) == 0 || !creatingPathSet || creatingPath != path) return;
  // Two threads may both pass the test above, and the exchange lets one through. The flag is down
  // before the action runs, so the action may itself create this path.
  if (creatingPathSet.exchange(false)) std::exchange(creatingAction, nullptr)();
}

}  // namespace

void failFileOpen(int64_t number) { opensLeft = number; }

void failOpensOf(const std::string& path, int error) {
  failingPathSet = false;
  failingPath = path;
  failingPathError = error;
  failingPathSet = true;
}

bool stopFailingFileOpens() {
  failingPathSet = false;
  const bool struck = opensLeft.exchange(kNever) < 0;
  // The exchange stands first so that it resets the flag even when a numbered open was struck;
  // otherwise the next call could report an old failure.
  return failedPath.exchange(false) || struck;
}

void beforeCreating(const std::string& path, std::function<void()> action) {
  creatingPathSet = false;  // No thread takes the action while it is replaced.
  creatingPath = path;
  creatingAction = std::move(action);
  creatingPathSet = true;
}

}  // namespace k7z::test

extern "C" __attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
  int mode = 0;
  if (k7z::test::takesMode(flags)) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, int);
    va_end(rest);
  }
  // After failFileOpen(1) the opens find 1, 0, -1, so just the second fails. Opens that fail by
  // path use up a number too, since the count comes first.
  if (k7z::test::opensLeft-- == 0) {
    errno = EMFILE;
    return -1;
  }
  if (k7z::test::failsByPath(path)) return -1;
  k7z::test::actBeforeCreating(path, flags);
  return real(path, flags, mode);
}
