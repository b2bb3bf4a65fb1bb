// A host's side of a trim. Using it needs the shared library.
#pragma once

#include <k7z/writing.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace k7z::test {

// One trim, with the record of its reports. The library gets a pointer to this object, so it must
// stay in place until the final report. Nothing clears outcome or frames, so each trim needs an
// object of its own.
struct HostTrim {
  ApiStatus start(ClipHandle* clip, const std::string& folder) {
    return K7Z_ABU(clip, folder.c_str(), first, last, withAudio, this, &HostTrim::report, frameRateIndex,
                   colorScienceSet);
  }

  TrimCode wait() {
    std::unique_lock lock(mutex);
    ended.wait(lock, [this] { return outcome.has_value(); });
    return *outcome;
  }

  // 0 if it did not start.
  TrimCode run(ClipHandle* clip, const std::string& folder) { return start(clip, folder) == STATUS_OK ? wait() : 0; }

  static ApiBool report(TrimCode code, void* user, uint64_t frame, uint64_t) {
    HostTrim& trim = *static_cast<HostTrim*>(user);
    // Progress is recorded without the lock, so read frames only after wait() has returned. An
    // empty goOn lets the trim continue.
    if (code == TRIM_PROGRESS) {
      trim.frames.push_back(frame);
      return !trim.goOn || trim.goOn(frame);
    }
    // Any other code ends the trim: it becomes the outcome that wait() is blocked on.
    const std::lock_guard lock(trim.mutex);
    trim.outcome = code;
    trim.ended.notify_all();
    return true;
  }

  uint64_t first = 0;
  uint64_t last = 0;
  bool withAudio = true;
  int32_t frameRateIndex = 0;
  int32_t colorScienceSet = 0;
  std::function<bool(uint64_t frame)> goOn{};

  std::vector<uint64_t> frames{};  // as reported
  std::optional<TrimCode> outcome{};
  std::mutex mutex{};
  std::condition_variable ended{};
};

}  // namespace k7z::test
