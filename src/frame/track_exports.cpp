#include <k7z/tracks.h>

#include "frame/clip_access.h"
#include "runtime/feature_flags.h"

using namespace k7z;

uint64_t K7Z_ABS(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.frameItems().size(); });
}

ApiBool K7Z_ABT(ClipHandle* handle, uint64_t index, FrameItemRecord* record) {
  if (!hasHeader(record, FRAME_ITEM_RECORD_VERSION)) return false;
  return askClip(handle, [&](LoadedClip& clip) {
    if (index >= clip.frameItems().size()) return false;
    *record = clip.frameItems()[index];
    return true;
  });
}

uint64_t K7Z_ACQ(ClipHandle* handle) { return handle && handle->state ? handle->state->motionRecordCount() : 0; }

ApiBool K7Z_ACR(ClipHandle* handle, MotionSample* samples, uint64_t first, uint64_t count) {
  return askClip(handle, [&](LoadedClip& clip) { return clip.motionTrack().motionSamples(samples, first, count); });
}

ApiBool K7Z_ACN(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.dataTrack().hasEt3dTrack(); });
}

uint64_t K7Z_ACO(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.dataTrack().et3dItems().size(); });
}

const char* K7Z_ACP(ClipHandle* handle, uint64_t index) {
  return askClip(handle, [&](LoadedClip& clip) {
    const std::vector<std::string>& items = clip.dataTrack().et3dItems();
    return index < items.size() ? items[index].c_str() : nullptr;
  });
}

ApiBool K7Z_ACV(ClipHandle* handle, uint32_t* type) {
  if (!hasExtendedFeatures() || !type) return false;
  return askClip(handle, [&](LoadedClip& clip) {
    if (clip.dataTrack().itemCount() == 0) return false;
    *type = clip.dataTrack().trackTypeCode();
    return true;
  });
}

uint64_t K7Z_ACW(ClipHandle* handle, uint64_t* bufferSize) {
  if (!hasExtendedFeatures() || !bufferSize) return 0;
  return askClip(handle, [&](LoadedClip& clip) {
    const uint64_t count = clip.dataTrack().itemCount();
    if (count > 0) *bufferSize = clip.dataTrack().trackDataSize();
    return count;
  });
}

ApiStatus K7Z_ACX(ClipHandle* handle, uint64_t item, void* buffer, uint64_t* size) {
  if (!hasExtendedFeatures()) return STATUS_INTERNAL_ERROR;
  return clipStatus(handle, [&](LoadedClip& clip) { return clip.dataTrack().readTrackData(item, buffer, size); });
}
