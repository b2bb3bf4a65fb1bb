#include <k7z/stream.h>

#include "decode/stream/live_view_receiver.h"
#include "decode/stream/remote_command_sender.h"
#include "decode/stream/stream_acknowledger.h"
#include "decode/stream/stream_recorder.h"
#include "frame/clip_access.h"

using namespace k7z;

struct AcknowledgerHandle {
  StreamAcknowledger object;
};

struct RemoteCommandHandle {
  RemoteCommandSender object;
};

struct RecorderHandle {
  StreamRecorder object;
};

struct LiveViewHandle {
  LiveViewReceiver object;
};

namespace {

constexpr int32_t kCommandFailed = 8;
constexpr StreamFeedResult kFeedFailed = 9;

template <class Handle, class... Arguments>
Handle* create(Arguments... arguments) {
  return guarded<Handle*>(nullptr, [&] { return new Handle{decltype(Handle::object)(arguments...)}; });
}

// Calls a method of the handle's object. Answers `fallback` for a null handle or an exception.
template <class Result, class Handle, class Method, class... Arguments>
Result call(Result fallback, Handle* handle, Method method, const Arguments&... arguments) noexcept {
  return handle ? guarded(fallback, [&] { return (handle->object.*method)(arguments...); }) : fallback;
}

}  // namespace

// ---- Acknowledging ----

AcknowledgerHandle* K7Z_EAB(StreamSendCallback send, void* user) { return create<AcknowledgerHandle>(send, user); }

void K7Z_EAA(AcknowledgerHandle* acknowledger) { delete acknowledger; }

AckResult K7Z_EAC(AcknowledgerHandle* acknowledger, const void* packet, uint64_t size) {
  return call<AckResult>(ACK_INTERNAL_ERROR, acknowledger, &StreamAcknowledger::onPacket, hostBytes(packet, size));
}

// ---- Remote commands ----

RemoteCommandHandle* K7Z_FAB(RemoteCommandCallback valueCallback, RemoteCommandCallback commandCallback, void* user) {
  return create<RemoteCommandHandle>(valueCallback, commandCallback, user);
}

void K7Z_FAA(RemoteCommandHandle* sender) { delete sender; }

int32_t K7Z_FAC(RemoteCommandHandle* sender, int32_t on) {
  return call(kCommandFailed, sender, &RemoteCommandSender::sendCommand422, on != 0);
}

int32_t K7Z_FAD(RemoteCommandHandle* sender, intptr_t value) {
  return call(kCommandFailed, sender, &RemoteCommandSender::sendCommand571, value);
}

int32_t K7Z_FAE(RemoteCommandHandle* sender, intptr_t value) {
  return call(kCommandFailed, sender, &RemoteCommandSender::sendCommand572, value);
}

int32_t K7Z_FAF(RemoteCommandHandle* sender, int32_t number) {
  return call(kCommandFailed, sender, &RemoteCommandSender::sendCommand573, number);
}

int32_t K7Z_FAH(RemoteCommandHandle* sender, int32_t number) {
  return call(kCommandFailed, sender, &RemoteCommandSender::sendCommand574, number);
}

// ---- Recording ----

RecorderHandle* K7Z_GAB(const char* folder, int32_t reelNumber, int32_t clipNumber) {
  return create<RecorderHandle>(textOrEmpty(folder), reelNumber, clipNumber);
}

void K7Z_GAA(RecorderHandle* recorder) { delete recorder; }

StreamFeedResult K7Z_GAC(RecorderHandle* recorder, const void* packet, uint64_t size) {
  return K7Z_GAE(recorder, packet, size, nullptr, nullptr);
}

StreamFeedResult K7Z_GAD(RecorderHandle* recorder, const void* packet, uint64_t size, uint8_t* dropped) {
  return K7Z_GAE(recorder, packet, size, dropped, nullptr);
}

StreamFeedResult K7Z_GAE(RecorderHandle* recorder, const void* packet, uint64_t size, uint8_t* dropped,
                         MetadataStoreHandle* store) {
  return call(kFeedFailed, recorder, &StreamRecorder::feed, hostBytes(packet, size),
              FeedOutputs{dropped, storeOf(store)});
}

ApiBool K7Z_GAF(RecorderHandle* recorder, int32_t reelNumber, int32_t clipNumber) {
  return call(false, recorder, &StreamRecorder::setNumbers, reelNumber, clipNumber);
}

// ---- Live view ----

LiveViewHandle* K7Z_IAB() { return create<LiveViewHandle>(); }

void K7Z_IAA(LiveViewHandle* view) { delete view; }

StreamFeedResult K7Z_IAC(LiveViewHandle* view, const void* packet, uint64_t size, uint8_t* dropped) {
  return call(kFeedFailed, view, &LiveViewReceiver::feed, hostBytes(packet, size), FeedOutputs{dropped});
}

ApiStatus K7Z_IAD(LiveViewHandle* view, const FrameDecodeRequest* request) {
  if (!isValid(request)) return STATUS_BAD_RECORD_HEADER;
  return call<ApiStatus>(STATUS_INTERNAL_ERROR, view, &LiveViewReceiver::decodeLatest, *request);
}
