/*
 * Checks each packet's head, replies to the camera through the callback, and tells the host
 * whether to use the packet. The expected sequence number is the only state: a start packet resets
 * it, and each new data packet moves it on by one.
 */
#include "decode/stream/stream_acknowledger.h"

#include <array>

#include "container/format/field_writer.h"
#include "decode/stream/stream_atom.h"

namespace k7z {

AckResult StreamAcknowledger::onPacket(ByteSpan bytes) {
  if (!callback_) return ACK_NO_CALLBACK;
  const std::optional<StreamPacket> packet = StreamPacket::parse(bytes);
  if (!packet || packet->payload.empty() || packet->magic != StreamPacket::kMagic) return ACK_IGNORED;

  // Comes before the kind, so a stop is honoured on any packet and leaves the count alone.
  if (packet->stopFlag) {
    send(Reply::Stopping, packet->sequence);
    return ACK_STOP;
  }
  switch (packet->kind) {
    case StreamPacket::kStartKind:
      expectedSequence_ = 0;
      send(Reply::Received, packet->sequence);
      return packet->isWellFormedStart() ? ACK_ACCEPTED : ACK_IGNORED;
    case StreamPacket::kDataKind: return onDataPacket(*packet);
    default: send(Reply::UnknownKind, packet->sequence); return ACK_IGNORED;
  }
}

AckResult StreamAcknowledger::onDataPacket(const StreamPacket& packet) {
  if (packet.sequence > expectedSequence_) {
    // Names the last packet that came in order: if 7 arrives while 5 is expected, the reply
    // carries 4. The count stays, so 5 is still awaited.
    send(Reply::Gap, expectedSequence_ - 1);
    return ACK_IGNORED;
  }
  const bool isNew = packet.sequence == expectedSequence_;
  const bool isZsrf = isNew && packet.wantsAcknowledgement && !packet.payloadFlag &&
                      classifyAtom(packet.payload).value_or(AtomInfo()).kind == AtomKind::Zsrf;
  // A repeated packet is acknowledged again if it asks for it, yet ignored, so the host does not
  // use it twice.
  if (packet.wantsAcknowledgement) send(isZsrf ? Reply::ReceivedZsrf : Reply::Received, packet.sequence);
  if (isNew) ++expectedSequence_;
  return isNew && !isZsrf ? ACK_ACCEPTED : ACK_IGNORED;
}

void StreamAcknowledger::send(Reply reply, uint32_t sequence) const {
  std::array<uint8_t, StreamPacket::kHeadSize> bytes;
  FieldWriter(bytes).u32(StreamPacket::kMagic).u32(static_cast<uint8_t>(reply)).u32(sequence);
  callback_(user_, bytes.data(), bytes.size());
}

}  // namespace k7z
