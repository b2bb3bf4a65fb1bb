#pragma once

#include <cstdint>
#include <span>

#include "metadata/clip_info.h"
#include "runtime/md5.h"

namespace k7z {

// Headers before version 5.0 carry no clip identifier, so one is derived from what tells their recordings apart.
// Hosts keep it in their projects: the bytes that go into it must never change.
class DerivedClipUuid {
 public:
  static bool isNeeded(const ClipInfo& info, uint16_t headerVersion);

  explicit DerivedClipUuid(const ClipInfo& info);

  // Throws BufferUnderrun when the value is too short for its item.
  void addItem(uint16_t id, std::span<const uint8_t> value);
  ClipUuid finish() const { return md5_.finish(); }

 private:
  Md5 md5_;
};

}  // namespace k7z
