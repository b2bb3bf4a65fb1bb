#include "faults/failing_file_open.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace k7z::test {
namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

std::atomic<int64_t> opensLeft = kNever;

}  // namespace

void failFileOpen(int64_t number) { opensLeft = number; }

bool stopFailingFileOpens() { return opensLeft.exchange(kNever) < 0; }

}  // namespace k7z::test

extern "C" __attribute__((visibility("default"))) FILE* fopen(const char* path, const char* mode) {
  static const auto real = reinterpret_cast<decltype(&fopen)>(dlsym(RTLD_NEXT, "fopen"));
  if (k7z::test::opensLeft-- == 0) {
    errno = EMFILE;
    return nullptr;
  }
  return real(path, mode);
}
