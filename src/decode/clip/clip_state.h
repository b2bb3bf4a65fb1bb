#pragma once

#include <k7z/clip.h>

#include <memory>
#include <string>

#include "decode/clip/loaded_clip.h"

namespace k7z {

// What a host's handle holds across its whole life: a clip or none, and the outcome of the last open.
class ClipState {
 public:
  ClipLoadState open(const std::string& path) {
    close();
    std::shared_ptr<ClipReader> reader = ClipReader::createAndOpen(path);
    // From the path by which the clip's file was opened, so that the clip keeps to its own files in any current folder.
    if (reader) clip_ = LoadedClip::open(reader, reader->files().path());
    if (!clip_) return loadState_ = CLIP_OPEN_FAILED;
    motionRecordCount_ = clip_->motionTrack().motionRecordCount();
    return loadState_ = CLIP_LOADED;
  }

  void close() {
    clip_.reset();
    loadState_ = CLIP_NOT_LOADED;
  }

  ClipLoadState loadStatus() const { return loadState_; }
  LoadedClip* clip() const { return clip_.get(); }
  // That of the last clip loaded: closing it, or an open that fails, leaves it.
  uint64_t motionRecordCount() const { return motionRecordCount_; }

 private:
  std::unique_ptr<LoadedClip> clip_;
  uint64_t motionRecordCount_ = 0;
  ClipLoadState loadState_ = CLIP_NOT_LOADED;
};

}  // namespace k7z

struct ClipHandle {
  std::unique_ptr<k7z::ClipState> state;
};
static_assert(sizeof(ClipHandle) == 8);

namespace k7z {

// Null unless the handle holds a loaded clip.
inline LoadedClip* loadedClip(const ClipHandle* handle) {
  return handle && handle->state ? handle->state->clip() : nullptr;
}

}  // namespace k7z
