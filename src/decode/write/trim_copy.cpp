/*
 * Checks a host's request to copy frames into a new clip and runs the copy. startTrimCopy makes
 * its checks on the calling thread, so that a refusal comes back as a status, and then hands a
 * self-contained job to a detached thread, whose outcome reaches the host only through the
 * callback. writeFrameAsClip shares the range check but copies its one frame on the calling thread
 * and returns the outcome itself.
 */
#include "decode/write/trim_copy.h"

#include <memory>

#include "codecs/codec_kind.h"
#include "container/clip_name.h"
#include "container/write/clip_writer.h"
#include "container/write/frame_rate_table.h"
#include "decode/clip/loaded_clip.h"
#include "decode/write/trim_clip.h"
#include "runtime/ascii.h"
#include "runtime/file_io.h"
#include "runtime/paths.h"
#include "runtime/worker_thread.h"

namespace k7z {
namespace {

constexpr ApiStatus kUnknownColorScienceSet = 15;

struct TrimCopyJob {
  void operator()() {
    uint64_t reached = request.firstFrame;
    const TrimCode outcome = trimClip(*reader, request, [&](uint64_t frame) {
      // Starts at the first frame, so a trim that ends before it has written anything reports that
      // frame as reached.
      reached = frame;
      // Without a callback the trim runs to its end; with one, an answer of 0 stops it.
      return !callback || callback(TRIM_PROGRESS, user, frame, request.lastFrame) != 0;
    });
    // If the host has closed the source, this closes its files: the host may tear down its IoInterface next.
    reader.reset();
    if (callback) callback(outcome, user, reached, request.lastFrame);
  }

  // The job's own share, so that the reader outlives the host's closing of the clip while the trim
  // still runs.
  std::shared_ptr<ClipReader> reader;
  TrimRequest request;
  TrimCallback callback;
  void* user;
};

// Refuses a null clip, so callers may dereference `clip` once this has passed. Both ends are
// inclusive and count from 0: in a clip of 100 frames, 0 to 99 passes and 0 to 100 does not.
ApiStatus checkRange(const LoadedClip* clip, uint64_t first, uint64_t last) {
  if (!clip || clip->info().recording.codecKind == CODEC_JPEG_XS) return STATUS_UNSUITABLE;
  return first <= last && last < clip->reader().frameCount() ? STATUS_OK : STATUS_INVALID_PARAMETER;
}

// Code 0 passes without a look at the clip and a negative one is refused, so the cast below sees
// positive values only.
ApiStatus checkColorScienceSet(const LoadedClip& clip, int32_t code) {
  if (code <= 0) return code == 0 ? STATUS_OK : STATUS_INVALID_ARGUMENT;
  for (uint32_t index = 0; index < clip.reader().colorScienceSetCount(); ++index)
    if (filterVariantCode(clip.info(), index) == static_cast<uint32_t>(code)) return STATUS_OK;
  return kUnknownColorScienceSet;
}

// startTrimCopy leaves out the audio unless the chosen rate equals the clip's own.
bool keepsFrameRate(const ClipInfo& info, uint32_t frameRateIndex) {
  const FrameRate own = ClipFormat::like(info).frameRate;
  return frameRateTableEntry(frameRateIndex, own) == own;
}

// The name of the clip's first file as the camera recorded it. A header that holds a name of another form is damaged,
// and the copy takes the name of the file that the clip was opened from. Empty if the header holds none.
std::string nameOfCopy(const LoadedClip& clip) {
  const std::string recorded = clip.metadata().getString("original_filename");
  if (recorded.empty() || isSegmentFileName(recorded)) return recorded;
  const auto first = clip.reader().files().segmentName(0);
  return first ? safeFileName(first->path) : std::string();
}

// `path` must not be empty, as back() would then be undefined. "shot7.k7z" answers true and
// "shot7a.k7z" false; without a dot, the last character decides.
bool endsInDigitBeforeExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const char last = dot == std::string::npos || dot == 0 ? path.back() : path[dot - 1];
  return ascii::isDigit(last);
}

}  // namespace

ApiStatus startTrimCopy(const LoadedClip* clip, const TrimCopyOrder& order) {
  if (order.folder.empty()) return STATUS_BAD_TARGET;
  // Has to come before the other checks, which dereference `clip`.
  if (const ApiStatus status = checkRange(clip, order.firstFrame, order.lastFrame)) return status;
  if (const ApiStatus status = checkColorScienceSet(*clip, order.colorScienceSet)) return status;
  const std::string name = nameOfCopy(*clip);
  if (name.empty()) return STATUS_UNSUITABLE;

  const bool separated = order.folder.ends_with('/') || order.folder.ends_with('\\');
  const std::string folder = separated ? order.folder : order.folder + '/';
  const std::string path = segmentPath(folder + name, 1).value();
  if (folderHasK7Z(folder) != 0 || fileExists(path)) return STATUS_BAD_TARGET;

  const auto frameRateIndex = static_cast<uint32_t>(order.frameRateIndex);
  TrimRequest request{.path = pathToKeep(path),  // for the trim's thread, whatever folder the host is in by then
                      .firstFrame = order.firstFrame,
                      .lastFrame = order.lastFrame,
                      .withAudio = order.withAudio && keepsFrameRate(clip->info(), frameRateIndex),
                      .frameRateIndex = frameRateIndex,
                      .colorScienceSet = static_cast<uint32_t>(order.colorScienceSet)};
  WorkerThread thread;
  // From here the callback may run on the new thread, even before this function returns. If the
  // start fails, the returned status is the only report.
  if (!thread.start(TrimCopyJob{clip->sharedReader(), std::move(request), order.callback, order.user}))
    return STATUS_OUT_OF_MEMORY;
  thread.detach();
  return STATUS_OK;
}

TrimCode writeFrameAsClip(const LoadedClip* clip, const std::string& path, uint64_t frame) {
  if (path.empty()) return TRIM_BAD_TARGET;
  if (const ApiStatus status = checkRange(clip, frame, frame)) return status;
  if (endsInDigitBeforeExtension(path)) return TRIM_BAD_TARGET;
  return trimClip(clip->reader(), {.path = path, .firstFrame = frame, .lastFrame = frame},
                  [](uint64_t) { return true; });
}

}  // namespace k7z
