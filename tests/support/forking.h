// Forked children: whether they may start threads where the tests run, and a deadline for their end. Using it needs
// GoogleTest.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace k7z::test {

// Why a test, or part of one, did not run.
inline constexpr const char* kForkedChildrenCannotStartThreads =
    "under the emulator that runs these tests, a child forked while other threads run aborts when it starts a thread, "
    "or hangs";

// Whether a child forked now may start threads. Natively it may. CTest names the emulator that runs the tests of a
// cross-build in K7Z_TEST_EMULATOR (tests/CMakeLists.txt): the user-mode emulator of the arm64 build, qemu 7.2, aborts
// such a child, which exits 127, once the process has other threads. There a child forked now tries, and answers.
inline bool forkedChildrenCanStartThreads() {
  if (std::getenv("K7Z_TEST_EMULATOR") == nullptr) return true;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The emulator complains on both; the skip says why instead.
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    std::thread([] {}).join();
    _exit(0);
  }
  if (child < 0) return false;
  // The emulator may also leave such a child hanging, so it has a while to exit, and no longer.
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The exit status of a child, or 128 and the number of the signal that ended it; nothing if it has not ended within
// the deadline, when it is killed.
inline std::optional<int> exitStatusWithin(pid_t child, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Skips the running test, saying why, where a child forked now could not start threads, and answers whether it did.
// Call it just before the test forks such a child: `if (skipWhereForkedChildrenCannotStartThreads()) return;`.
[[nodiscard]] inline bool skipWhereForkedChildrenCannotStartThreads() {
  if (forkedChildrenCanStartThreads()) return false;
  [] { GTEST_SKIP() << kForkedChildrenCannotStartThreads; }();
  return true;
}

}  // namespace k7z::test
