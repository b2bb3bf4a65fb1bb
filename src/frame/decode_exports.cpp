#include <k7z/decode.h>

#include "decode/sync/clip_decode.h"
#include "frame/clip_access.h"

using namespace k7z;

ApiStatus K7Z_AAI(ClipHandle* handle, uint64_t frame, const FrameDecodeRequest* request) {
  return K7Z_AAM(handle, 0, frame, request);
}

ApiStatus K7Z_AAM(ClipHandle* handle, uint64_t track, uint64_t frame, const FrameDecodeRequest* request) {
  if (!isValid(request)) return STATUS_BAD_RECORD_HEADER;
  return guardedStatus(STATUS_INTERNAL_ERROR,
                       [&] { return decodeTrackFrame(loadedClip(handle), track, frame, *request); });
}
