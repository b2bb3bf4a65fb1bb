/*
 * Wraps bytes the way a camera sends them: a 12-byte head, then the payload, with zeros where a
 * receiver expects a minimum size.
 */
#include "support/camera_stream.h"

#include <algorithm>

#include "support/clip/byte_writer.h"

namespace k7z::test {

using clip::ByteWriter;

Bytes padded(Bytes atom) {
  // Rounds up: 1 byte becomes 4096, while 0 and 4096 stay.
  atom.resize((atom.size() + 4095) / 4096 * 4096);
  return atom;
}

Bytes packet(const PacketHead& head, std::span<const uint8_t> payload) {
  ByteWriter out;
  out.text("ZAVF").u8(head.stop).u8(head.wantsAcknowledgement).u8(head.payloadFlag).u8(head.kind);
  return out.u32(head.sequence).bytes(payload).take();
}

Bytes startPacket(std::string_view name, uint64_t size) {
  ByteWriter out;
  out.u8(3);
  if (size != 0) {
    // Each size is a 64-bit little-endian number, written as its low and then its high word.
    out.text("ZFTP").u32Little(size).u32Little(size >> 32).u32Little(size).u32Little(size >> 32);
    out.u8(0).u32Little(1).u32Little(0).text(name);
  }
  return packet({.kind = 0}, out.padTo(32).view());
}

std::vector<Bytes> Packetizer::split(std::span<const uint8_t> bytes) {
  std::vector<Bytes> packets;
  for (size_t at = 0; at < bytes.size(); at += payloadSize) {
    const auto payload = bytes.subspan(at, std::min(payloadSize, bytes.size() - at));
    Bytes& next = packets.emplace_back(packet({.sequence = sequence++, .wantsAcknowledgement = true}, payload));
    // 1036 is the 12-byte head and 1024 bytes of payload.
    next.resize(std::max<size_t>(next.size(), 1036));
  }
  return packets;
}

}  // namespace k7z::test
