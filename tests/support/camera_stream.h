// What a camera sends: atoms with their padding, and the packets that carry them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/test_data.h"

namespace k7z::test {

// With zeros up to a multiple of 4096.
Bytes padded(Bytes atom);

struct PacketHead {
  uint32_t sequence = 0;
  uint8_t kind = 1;
  bool wantsAcknowledgement = false;
  bool stop = false;
  uint8_t payloadFlag = 0;
};

Bytes packet(const PacketHead& head, std::span<const uint8_t> payload);

// With a size, it announces a file of that name.
Bytes startPacket(std::string_view name = {}, uint64_t size = 0);

// Numbers its data packets from 0.
struct Packetizer {
  // Starts a new packet. The last is filled up to the smallest size that a receiver takes.
  std::vector<Bytes> split(std::span<const uint8_t> bytes);

  size_t payloadSize = 1400;
  uint32_t sequence = 0;
};

}  // namespace k7z::test
