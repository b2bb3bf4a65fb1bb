// How the exports of the clip family reach the clip behind a handle.
#pragma once

#include <k7z/decode.h>

#include <type_traits>

#include "color/settings/processing_record.h"
#include "decode/clip/clip_state.h"
#include "frame/guard.h"

namespace k7z {

// Answers `fallback` (by default 0 or null) if no clip is loaded or `ask` throws.
template <class Ask, class Result = std::invoke_result_t<Ask&, LoadedClip&>>
Result askClip(const ClipHandle* handle, Ask&& ask, std::type_identity_t<Result> fallback = {}) noexcept {
  LoadedClip* clip = loadedClip(handle);
  return clip ? guarded(fallback, [&] { return ask(*clip); }) : fallback;
}

// For exports that answer nothing.
template <class Use>
void useClip(const ClipHandle* handle, Use&& use) noexcept {
  if (LoadedClip* clip = loadedClip(handle)) guarded([&] { use(*clip); });
}

// For exports that answer a status.
template <class Operation>
ApiStatus clipStatus(const ClipHandle* handle, Operation&& operation) noexcept {
  LoadedClip* clip = loadedClip(handle);
  return clip ? guardedStatus(STATUS_INTERNAL_ERROR, [&] { return operation(*clip); }) : ApiStatus{STATUS_NOT_LOADED};
}

// Writes one of the host's outputs, if the host asked for it.
template <class T, class Value>
void give(T* output, const Value& value) {
  if (output) *output = value;
}

inline const char* textOrEmpty(const char* text) { return text ? text : ""; }

// Whether a record is there and has the right header.
inline bool isValid(const ClipProcessingRecord* record) { return record && checkProcessingRecordHeader(record); }
inline bool isValid(const ExposureBlendRecord* record) { return record && checkBlendRecordHeader(record); }

// The same for a request, and for those of its optional records that are there.
inline bool isValid(const FrameDecodeRequest* request) {
  return hasHeader(request, FRAME_DECODE_REQUEST_VERSION) && checkProcessingRecordHeader(request->processing) &&
         checkBlendRecordHeader(request->blend) && isValidMetadataStoreHandle(request->metadata);
}

}  // namespace k7z
