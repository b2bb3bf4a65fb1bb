#include <k7z/decode_context.h>

#include <memory>

#include "decode/color/decode_context.h"
#include "frame/clip_access.h"

using namespace k7z;

DecodeContextRecord* K7Z_ACB(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) {
    auto record = std::make_unique<DecodeContextRecord>();
    fillDecodeContextRecord(clip.info(), *record);
    return record.release();
  });
}

void K7Z_SAC(DecodeContextRecord* context) { delete context; }
