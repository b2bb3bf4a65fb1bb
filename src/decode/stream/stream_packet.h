#pragma once

#include <cstdint>
#include <optional>

#include "runtime/byte_buffer.h"
#include "runtime/numbers.h"

namespace k7z {

// One packet of a camera's stream. It points into the bytes that it was parsed from.
struct StreamPacket {
  static constexpr uint32_t kMagic = fourCC("ZAVF");
  static constexpr size_t kHeadSize = 12;
  static constexpr uint8_t kStartKind = 0;
  static constexpr uint8_t kDataKind = 1;

  // Nothing if the head is cut short.
  static std::optional<StreamPacket> parse(ByteSpan bytes) {
    if (bytes.size() < kHeadSize) return std::nullopt;
    ByteBuffer in = ByteBuffer::wrap(bytes);
    return StreamPacket{.magic = in.readUInt32(),
                        .stopFlag = in.readUInt8() != 0,
                        .wantsAcknowledgement = (in.readUInt8() & 1) != 0,
                        .payloadFlag = in.readUInt8() != 0,
                        .kind = in.readUInt8(),
                        .sequence = in.readUInt32(),
                        .payload = in.rest()};
  }

  bool isWellFormedStart() const { return payload.size() >= 32 && payload[0] == 3; }

  uint32_t magic;
  bool stopFlag;
  bool wantsAcknowledgement;
  bool payloadFlag;
  uint8_t kind;
  uint32_t sequence;
  ByteSpan payload;
};

}  // namespace k7z
