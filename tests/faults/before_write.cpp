#include "faults/before_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "faults/system_function.h"

namespace k7z::test {
namespace {

// Set only while an action waits, so that other writes cost no more than a load.
std::atomic<bool> waiting = false;
std::string watchedPath;
std::function<bool()> action;

// A file that does not exist yet is known by its path only once it does, so the two are compared at every write.
bool isWatched(int descriptor) {
  struct stat written {
  }, named{};
  return fstat(descriptor, &written) == 0 && stat(watchedPath.c_str(), &named) == 0 && written.st_dev == named.st_dev &&
         written.st_ino == named.st_ino;
}

void actBeforeWriting(int descriptor) {
  if (waiting && isWatched(descriptor) && action()) waiting = false;
}

}  // namespace

void beforeWritingTo(const std::string& path, std::function<bool()> act) {
  waiting = false;  // No thread takes the action while it is replaced.
  watchedPath = path;
  action = std::move(act);
  waiting = true;
}

}  // namespace k7z::test

extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int descriptor, const void* buffer, size_t length,
                                                                 off_t offset) {
  static const auto system = k7z::test::systemFunction<ssize_t(int, const void*, size_t, off_t)>("pwrite");
  k7z::test::actBeforeWriting(descriptor);
  return system(descriptor, buffer, length, offset);
}

extern "C" __attribute__((visibility("default"))) ssize_t pwrite64(int descriptor, const void* buffer, size_t length,
                                                                   off64_t offset) {
  static const auto system = k7z::test::systemFunction<ssize_t(int, const void*, size_t, off64_t)>("pwrite64");
  k7z::test::actBeforeWriting(descriptor);
  return system(descriptor, buffer, length, offset);
}
