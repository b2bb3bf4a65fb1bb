#include "harness.h"

#include <hwy/targets.h>

#include <cstdio>
#include <cstdlib>

#include "frame/lifecycle.h"
#include "runtime/job_engine.h"
#include "support/host_clip.h"

namespace k7z::fuzz {
namespace {

std::vector<const Target*>& targetList() {
  static std::vector<const Target*> targets;
  return targets;
}

bool startLibrary() {
  JobEngine::setThreadCount(1);
  return test::shakeHands(HOST_DESKTOP_APP);
}

}  // namespace

Bytes Seed::bytes() const {
  Bytes all(choices.size() + data.size());
  std::ranges::copy(data, std::ranges::copy(choices, all.begin()).out);
  return all;
}

Target::Target(std::string_view targetName, bool (*exerciseInput)(const Input&), Seeds (*makeSeeds)())
    : name(targetName), exercise(exerciseInput), seeds(makeSeeds) {
  targetList().push_back(this);
}

bool Target::run(std::span<const uint8_t> bytes) const {
  static const bool started = startLibrary();
  static const auto simdTargets = hwy::SupportedAndGeneratedTargets();
  require(started, "the handshake succeeds");
  if (bytes.size() <= kChoiceCount) return false;

  // A block of its own, so that a sanitizer sees a read before the data as well as one after it.
  const Bytes data(bytes.begin() + kChoiceCount, bytes.end());
  test::MemoryFiles files;
  Input input{.data = data, .files = files};
  std::ranges::copy(bytes.first(kChoiceCount), input.choices.begin());
  hwy::SetSupportedTargetsForTest(input.pick(kSimdTarget, simdTargets));

  K7Z_HAH(&files);
  const bool accepted = exercise(input);
  K7Z_HAI();
  require(files.openFileCount() == 0, "every file is closed");
  releaseGlobalRegistries();
  return accepted;
}

const std::vector<const Target*>& allTargets() { return targetList(); }

void require(bool promise, const char* what) {
  if (promise) return;
  std::fprintf(stderr, "Broken promise: %s\n", what);
  std::abort();
}

}  // namespace k7z::fuzz
