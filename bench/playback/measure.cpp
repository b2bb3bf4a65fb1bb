/*
 * Runs a piece of work in a forked child and sends its figures back through a pipe. The child
 * first narrows its processors, then prepares the work, so that threads started there inherit the
 * limit, and then times the steps. It warms up, repeats the step for a set time and takes the
 * median. The parent waits for one Measurement, and a child that ends without sending one counts
 * as a failure.
 */
#include "playback/measure.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace k7z::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUpSteps = 3;
// Slow steps run past kShortestRun until there are this many; fast ones repeat until that time is
// over.
constexpr size_t kFewestSteps = 7;
constexpr auto kShortestRun = std::chrono::milliseconds(600);

void keepProcessors([[maybe_unused]] unsigned count) {
#ifdef __linux__
  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  // Keeps the lowest-numbered processors already allowed: with 2, 3, 6 and 7 allowed and a count
  // of 2, processors 2 and 3 remain.
  for (unsigned processor = 0, kept = 0; processor < CPU_SETSIZE; ++processor)
    if (CPU_ISSET(processor, &allowed) && ++kept > count) CPU_CLR(processor, &allowed);
  sched_setaffinity(0, sizeof allowed, &allowed);
#endif
}

// 0 where the system does not say.
double megabytesOf(const std::string& statusField) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word && word != statusField) continue;
  double kilobytes = 0;
  // If the field was not found the stream has already failed, and the value stays 0.
  status >> kilobytes;
  return kilobytes * 1024 / 1e6;
}

void resetPeakMemory() {
#ifdef __GLIBC__
  malloc_trim(0);  // Or the steps would reuse, unseen, what making the clips has freed.
#endif
  // On Linux, writing 5 here lowers VmHWM to the memory now resident.
  std::ofstream("/proc/self/clear_refs") << "5";
}

long pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::optional<Measurement> measureHere(const Step& step) {
  resetPeakMemory();
  const double megabytesBefore = megabytesOf("VmRSS:");
  for (int i = 0; i < kWarmUpSteps; ++i)
    if (!step()) return std::nullopt;

  std::vector<double> times;
  const long faultsBefore = pageFaults();
  for (const auto end = Clock::now() + kShortestRun; times.size() < kFewestSteps || Clock::now() < end;) {
    const auto start = Clock::now();
    if (!step()) return std::nullopt;
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  const auto faults = static_cast<double>(pageFaults() - faultsBefore);
  std::ranges::sort(times);
  // With seven sorted times this takes the fourth, at index 3.
  return Measurement{times[times.size() / 2], faults / static_cast<double>(times.size()),
                     megabytesOf("VmHWM:") - megabytesBefore};
}

}  // namespace

std::optional<Measurement> measure(unsigned processors, const std::function<Step()>& prepare) {
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
  if (fork() == 0) {
    keepProcessors(processors);
    const Step step = prepare();
    const std::optional<Measurement> result = measureHere(step);
    // _exit skips the exit handlers and the stdio buffers that were copied from the parent.
    _exit(result && write(channel[1], &*result, sizeof *result) > 0 ? 0 : 1);
  }
  // Without this the parent would hold a write end itself, and read would never see the end of the
  // pipe if the child failed.
  close(channel[1]);
  Measurement result;
  const bool received = read(channel[0], &result, sizeof result) == sizeof result;
  close(channel[0]);
  wait(nullptr);
  return received ? std::optional(result) : std::nullopt;
}

}  // namespace k7z::bench
