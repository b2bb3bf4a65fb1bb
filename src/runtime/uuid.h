#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace k7z {

using UuidBytes = std::array<uint8_t, 16>;

struct UuidValue {
  UuidBytes bytes;
  std::string text;  // 8-4-4-4-12 hexadecimal digits, in the platform's case.
};

UuidValue newUuid();

}  // namespace k7z
