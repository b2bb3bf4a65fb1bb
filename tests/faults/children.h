// Work in processes of their own, which start with the caches empty and may set limits that the test's process keeps
// free of. Using it needs GoogleTest.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include "support/forking.h"

namespace k7z::test {

// The failures that the running test has recorded so far.
inline int failureCount() {
  const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures = 0;
  for (int i = 0; i < result.total_part_count(); ++i) failures += result.GetTestPartResult(i).failed();
  return failures;
}

// Runs `work` in a process of its own and answers its exit status, or -1 if it did not exit.
inline int inChild(const std::function<int()>& work) {
  std::fflush(nullptr);
  if (fork() == 0) std::exit(work());
  int status = 0;
  wait(&status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `checks` in a process of its own, and answers whether they all passed there.
inline bool passesInChild(const std::function<void()>& checks) {
  return inChild([&] {
           const int before = failureCount();
           checks();
           return failureCount() > before ? 1 : 0;
         }) == 0;
}

// A process of its own that runs `work` and exits with its answer, while the test goes on. One that is still running
// when the test lets go of it is killed, so that a test that fails half-way leaves nothing waiting for ever.
class Child {
 public:
  explicit Child(const std::function<int()>& work) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) std::exit(work());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // Its exit status, or 128 and the number of the signal that ended it; nothing if it has not ended within the
  // deadline, when it is killed.
  std::optional<int> exitStatusWithin(std::chrono::seconds deadline) {
    if (pid_ <= 0) return std::nullopt;
    return k7z::test::exitStatusWithin(std::exchange(pid_, 0), deadline);
  }

 private:
  pid_t pid_;
};

}  // namespace k7z::test
