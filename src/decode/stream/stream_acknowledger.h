#pragma once

#include <k7z/stream.h>

#include "decode/stream/stream_packet.h"

namespace k7z {

// Tells the camera which packets have arrived, and the host which of them to use.
class StreamAcknowledger {
 public:
  StreamAcknowledger(StreamSendCallback callback, void* user) : callback_(callback), user_(user) {}

  AckResult onPacket(ByteSpan bytes);

 private:
  enum class Reply : uint8_t { Received = 2, Stopping = 3, Gap = 4, UnknownKind = 6, ReceivedZsrf = 8 };

  AckResult onDataPacket(const StreamPacket& packet);
  void send(Reply reply, uint32_t sequence) const;

  const StreamSendCallback callback_;
  void* const user_;
  uint32_t expectedSequence_ = 0;
};

}  // namespace k7z
