// Names that are not regular files, and a full disk, for tests of what the library opens and writes.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace k7z::test {

// Makes a named pipe (FIFO) at `path`.
void makePipe(const std::string& path);

// Runs `operation` on a thread of its own and answers whether it returned within `patience`. One that did not is taken
// to wait on one of `pipes`: their other ends are then opened, and what is written to them is taken away, until it
// returns. So a test of an open that waits on a pipe fails instead of hanging.
bool returnsWithoutWaiting(const std::function<void()>& operation, const std::vector<std::string>& pipes,
                           std::chrono::milliseconds patience = std::chrono::seconds(10));

// While it lives, a write that would take any file of this process beyond `bytes` fails, as one on a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit();

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace k7z::test
