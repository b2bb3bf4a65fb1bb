/*
 * Turns a flat byte string into one run of a target: the first bytes become the host's choices and
 * the rest the data, and the target's function runs between the start of the library and the
 * emptying of its caches. Targets add themselves to one shared list as they are constructed. What
 * must hold after a run goes through require, which aborts, so a run that returns has passed those
 * checks.
 */
#include "harness.h"

#include <hwy/targets.h>

#include <cstdio>
#include <cstdlib>

#include "decode/clip/pixel_fix_list.h"
#include "metadata/pixel_map_cache.h"
#include "runtime/buffer_pool.h"
#include "runtime/job_engine.h"
#include "support/host_clip.h"

namespace k7z::fuzz {
namespace {

std::vector<const Target*>& targetList() {
  // Built on first use, because targets in other source files register during static
  // initialisation, whose order across files is not fixed.
  static std::vector<const Target*> targets;
  return targets;
}

void startLibrary() {
  // The comma sets the thread count before the handshake, and the static does both once per
  // process.
  static const bool started = (JobEngine::setThreadCount(1), test::shakeHands(HOST_DESKTOP_APP));
  require(started, "the handshake succeeds");
}

// The pool keeps its small blocks, since fresh ones would cost more than most inputs do.
void forgetInput() {
  ClipPixelFixRegistry::clear();
  PixelMapCache::clear();
  require(BufferPool::usage().loanedBytes == 0, "every pooled block is given back");
  if (BufferPool::usage().idleBytes > 64 << 20) BufferPool::clear();
}

}  // namespace

Bytes Seed::bytes() const {
  Bytes all(choices.size() + data.size());
  std::ranges::copy(data, std::ranges::copy(choices, all.begin()).out);
  return all;
}

Target::Target(std::string_view name, bool (*exercise)(const Input&), Seeds (*makeSeeds)())
    : name_(name), exercise_(exercise), makeSeeds_(makeSeeds) {
  targetList().push_back(this);
}

Seeds Target::seeds() const {
  startLibrary();
  return makeSeeds_();
}

bool Target::run(std::span<const uint8_t> bytes) const {
  static const auto simdTargets = hwy::SupportedAndGeneratedTargets();
  startLibrary();
  // Six choice bytes with nothing after them leave no data to test, so such an input counts as
  // refused.
  if (bytes.size() <= kChoiceCount) return false;

  // A block of its own, so that a sanitizer sees a read before the data as well as one after it.
  const Bytes data(bytes.begin() + kChoiceCount, bytes.end());
  test::MemoryFiles files;
  Input input{.data = data, .files = files};
  std::ranges::copy(bytes.first(kChoiceCount), input.choices.begin());
  hwy::SetSupportedTargetsForTest(input.pick(kSimdTarget, simdTargets));

  K7Z_HAH(&files);
  const bool accepted = exercise_(input);
  K7Z_HAI();
  require(files.openFileCount() == 0, "every file is closed");
  forgetInput();
  return accepted;
}

const std::vector<const Target*>& allTargets() { return targetList(); }

void require(bool promise, const char* what) {
  if (promise) return;
  std::fprintf(stderr, "Broken promise: %s\n", what);
  std::abort();
}

}  // namespace k7z::fuzz
