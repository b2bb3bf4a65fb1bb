#include "support/special_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <future>
#include <stdexcept>

namespace k7z::test {

void makePipe(const std::string& path) {
  if (mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("cannot make the pipe " + path);
}

bool returnsWithoutWaiting(const std::function<void()>& operation, const std::vector<std::string>& pipes,
                           std::chrono::milliseconds patience) {
  std::future<void> done = std::async(std::launch::async, operation);
  if (done.wait_for(patience) == std::future_status::ready) {
    done.get();
    return true;
  }
  // A read end held here lets a writer's open return, and a write end opened and closed again lets a reader's open
  // return and its reads find the end of the file.
  std::vector<int> readEnds;
  for (const std::string& pipe : pipes) readEnds.push_back(open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  std::array<char, 65536> taken{};
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    for (size_t i = 0; i < pipes.size(); ++i) {
      while (readEnds[i] >= 0 && read(readEnds[i], taken.data(), taken.size()) > 0) {
      }
      if (const int writeEnd = open(pipes[i].c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writeEnd >= 0)
        close(writeEnd);
    }
  }
  for (const int end : readEnds)
    if (end >= 0) close(end);
  done.get();
  return false;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &previous_);
  // Without a handler, the signal that comes with the failed write would end the process.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{.rlim_cur = bytes, .rlim_max = previous_.rlim_max};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot limit the size of files");
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace k7z::test
