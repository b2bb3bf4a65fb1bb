// Fortified headers wrap reads in inline functions of the same names, which the definitions below would clash with.
#undef _FORTIFY_SOURCE

#include "faults/watched_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "faults/system_function.h"

namespace k7z::test {
namespace {

// Set only while nothing is watched, so that a read never waits for a lock.
std::atomic<bool> watching = false;
// The device and inode pair identifies the file, so another file later moved to the same path is
// not watched.
std::atomic<uint64_t> watchedDevice = 0, watchedInode = 0;
std::atomic<bool> frozen = false;
std::atomic<int64_t> frozenSeconds = 0, frozenNanoseconds = 0;
std::atomic<uint64_t> reads = 0;

bool isWatched(const struct stat& status) {
  return watching && status.st_dev == watchedDevice && status.st_ino == watchedInode;
}

// Calls the system's function through its pointer, since a plain fstat here would reach the
// definition below, which calls this one, and recurse without end.
int statusOf(int descriptor, struct stat* status) {
  static const auto fstatOfSystem = systemFunction<int(int, struct stat*)>("fstat");
  return fstatOfSystem(descriptor, status);
}

// Counts calls, not bytes, and before the read runs, so one that fails or meets the end of the
// file counts too. A negative descriptor, as fileno gives for a stream without one, is passed
// over.
void countRead(int descriptor) {
  struct stat status {};
  if (watching && descriptor >= 0 && statusOf(descriptor, &status) == 0 && isWatched(status)) ++reads;
}

}  // namespace

// If the path cannot be examined, nothing is watched and the old count stays. The flag goes up
// last, once the identity and the zeroed count are in place.
void watchFile(const std::string& path) {
  stopWatchingFiles();
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return;
  watchedDevice = status.st_dev;
  watchedInode = status.st_ino;
  reads = 0;
  watching = true;
}

uint64_t readsOfWatchedFile() { return reads; }

// Takes effect only after watchFile, which clears it. The flag is down while the two halves
// change, so an fstat that begins then shows the real stamps.
void freezeStampsOfWatchedFile(timespec stamp) {
  frozen = false;
  frozenSeconds = stamp.tv_sec;
  frozenNanoseconds = stamp.tv_nsec;
  frozen = true;
}

void stopWatchingFiles() { watching = frozen = false; }

}  // namespace k7z::test

using namespace k7z::test;

extern "C" __attribute__((visibility("default"))) int fstat(int descriptor, struct stat* status) {
  const int result = statusOf(descriptor, status);
  if (result == 0 && frozen && isWatched(*status))
    status->st_mtim = status->st_ctim = timespec{frozenSeconds, frozenNanoseconds};
  return result;
}

// Two freads of 10 bytes count as 2, even if the stream's buffer serves the second.
extern "C" __attribute__((visibility("default"))) size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  static const auto system = systemFunction<size_t(void*, size_t, size_t, FILE*)>("fread");
  countRead(fileno(stream));
  return system(buffer, size, count, stream);
}

extern "C" __attribute__((visibility("default"))) ssize_t read(int descriptor, void* buffer, size_t length) {
  static const auto system = systemFunction<ssize_t(int, void*, size_t)>("read");
  countRead(descriptor);
  return system(descriptor, buffer, length);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread(int descriptor, void* buffer, size_t length,
                                                                off_t offset) {
  static const auto system = systemFunction<ssize_t(int, void*, size_t, off_t)>("pread");
  countRead(descriptor);
  return system(descriptor, buffer, length, offset);
}

// Builds with 64-bit file offsets may call pread by this name, so it is counted as well.
extern "C" __attribute__((visibility("default"))) ssize_t pread64(int descriptor, void* buffer, size_t length,
                                                                  off64_t offset) {
  static const auto system = systemFunction<ssize_t(int, void*, size_t, off64_t)>("pread64");
  countRead(descriptor);
  return system(descriptor, buffer, length, offset);
}
