#include "runtime/crc32.h"

#include <array>

namespace k7z {
namespace {

// kTables[k][b] is the effect of byte b followed by k zero bytes, so that eight bytes can be folded in at once.
constexpr auto kTables = [] {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (auto& table : tables) {
      for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
      table[byte] = crc;
    }
  }
  return tables;
}();

}  // namespace

Crc32& Crc32::update(ByteSpan bytes) {
  uint32_t crc = register_;
  for (; bytes.size() >= 8; bytes = bytes.subspan(8)) {
    const uint64_t word = readLittleEndian<uint64_t>(bytes.data()) ^ crc;
    crc = 0;
    for (int i = 0; i < 8; ++i) crc ^= kTables[7 - i][word >> 8 * i & 0xFF];
  }
  for (const uint8_t byte : bytes) crc = kTables[0][(crc ^ byte) & 0xFF] ^ crc >> 8;
  register_ = crc;
  return *this;
}

}  // namespace k7z
